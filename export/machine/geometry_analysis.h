#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "machine/stl_facet_stream.h"

// The box around a part's finite corners; empty while no corner was added.
struct GeometryBounds {
    std::array<float, 3> min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::infinity()};
    std::array<float, 3> max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};

    [[nodiscard]] bool Empty() const { return !(min[0] <= max[0]); }
    void Add(const std::array<float, 3>& point);
    void AddBox(const GeometryBounds& other);
    // The longest side of the box; 0 when it is empty.
    [[nodiscard]] double LargestExtent() const;
};

// What one pass over a geometry file measured.
struct GeometryFileAnalysis {
    std::uint64_t bytes = 0;
    std::uint64_t facets = 0;
    GeometryBounds bounds;
    // Facets with no area, a repeated corner, or a corner that is not a finite number.
    std::uint64_t degenerateFacets = 0;
    // Facets whose stored normal points against the normal of their corners' order.
    std::uint64_t reversedNormals = 0;
    // False when the facets have so many distinct corners that joining them
    // would take more than the memory allowed (a loose set of triangles): the
    // counts below are then not measured and stay 0.
    bool cornersJoined = true;
    std::uint64_t corners = 0;         // distinct corner positions
    std::uint64_t openEdges = 0;       // edges of only one facet
    std::uint64_t overSharedEdges = 0; // edges of more than two facets
    std::uint64_t windingConflicts = 0; // edges whose two facets run along them the same way
    std::uint64_t shells = 0;          // connected pieces of facets
    std::uint64_t closedShells = 0;    // of them, those without any edge counted above
    std::uint64_t insideOutShells = 0; // closed shells that enclose a negative volume
};

// Measures one STL file from its facets as they stream past (see
// GeometryFileAnalysis), holding only what joining corners needs: per facet
// its three corner numbers and its share of the enclosed volume (16 bytes),
// and a table of the distinct corners (16 bytes a slot). Corners join when
// their coordinates are exactly equal. The whole stays within
// MemoryAllowance(file size); a file whose corners would need more is
// measured without joining them (cornersJoined false). Beside that it keeps
// a fixed table of the corners met last (kRecentCorners slots).
class GeometryFileAnalyzer {
public:
    explicit GeometryFileAnalyzer(std::uint64_t fileSize);
    ~GeometryFileAnalyzer();
    GeometryFileAnalyzer(const GeometryFileAnalyzer&) = delete;
    GeometryFileAnalyzer& operator=(const GeometryFileAnalyzer&) = delete;

    void Add(std::span<const StlFacet> facets);
    GeometryFileAnalysis Finish();

    static constexpr std::size_t kRecentCorners = 16384;

    // 1.5 times the file's size, and at least 1 MiB.
    static std::uint64_t MemoryAllowance(std::uint64_t fileSize);
    // The most memory the analysis held at once, in bytes of its own buffers.
    [[nodiscard]] std::uint64_t PeakMemory() const { return peakMemory_; }

private:
    struct FacetRecord {
        std::uint32_t corner[3];
        float volume; // six times the signed volume of the tetrahedron from the reference point
    };
    struct CornerSlot {
        std::uint32_t bits[3];
        std::uint32_t id; // 0: empty; otherwise the corner's number + 1
    };

    void AddFacet(const StlFacet& facet);
    std::uint32_t CornerId(const std::array<float, 3>& corner);
    bool GrowTable();
    void StopJoining();
    void CountEdges(std::vector<std::uint8_t>& cornerOnBadEdge);
    void CountShells(const std::vector<std::uint8_t>& cornerOnBadEdge);
    void NoteMemory();

    GeometryFileAnalysis result_;
    std::uint64_t allowance_;
    std::vector<FacetRecord> records_;
    std::vector<CornerSlot> table_;
    // The corners met last, by their hash: neighbouring facets share corners,
    // so most corners are found here without a trip to the large table.
    std::vector<CornerSlot> recent_;
    std::uint32_t corners_ = 0;
    bool haveReference_ = false;
    std::array<double, 3> reference_{};
    std::uint64_t peakMemory_ = 0;
};

// The largest geometry file measured or drawn: the export stores no larger one.
inline constexpr std::uint64_t kLargestGeometryFile = 0xFFFFFFFFull;

// Reads a geometry file in pieces and measures it. `keepGoing`, when given,
// is asked after every piece; the analysis stops (kCancelled) when it answers
// false. Fails when the file cannot be read (kUnreadableFile) or is larger
// than kLargestGeometryFile (kTooLarge).
Result<GeometryFileAnalysis> AnalyseGeometryFile(const std::wstring& path,
                                                 const std::function<bool()>& keepGoing = {});
