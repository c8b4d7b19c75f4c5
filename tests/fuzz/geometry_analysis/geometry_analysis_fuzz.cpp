// Any bytes as an STL file: the facet stream and the geometry analysis take
// them in any pieces alike, stay within their memory allowance, and give
// counts that fit together.
#include <cstdint>
#include <span>

#include "machine/geometry_analysis.h"
#include "machine/stl_facet_stream.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

// What one pass yields: the analysis, the facet count the stream itself reports, and the
// analyser's highest memory use during the pass.
struct Measured {
    GeometryFileAnalysis analysis;
    std::uint64_t streamed = 0;
    std::uint64_t peak = 0;
};

// Feeds the bytes to the stream in pieces of pieceSize, the last one possibly shorter, and the
// stream hands each batch of decoded facets straight to the analyser. Begin gets the full size
// before any piece, and the analyser gets it at construction. pieceSize must be nonzero, or the
// loop never advances.
Measured Analyse(std::span<const std::uint8_t> bytes, std::size_t pieceSize)
{
    GeometryFileAnalyzer analyzer(bytes.size());
    StlFacetStream stream([&](std::span<const StlFacet> facets) { analyzer.Add(facets); });
    stream.Begin(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        stream.Consume(bytes.subspan(at, std::min(pieceSize, bytes.size() - at)));
    }
    stream.Finish();
    Measured measured{analyzer.Finish(), stream.Facets(), analyzer.PeakMemory()};
    return measured;
}

// Compares every count of the two analyses; the byte count and the bounds are not compared.
bool Same(const GeometryFileAnalysis& a, const GeometryFileAnalysis& b)
{
    return a.facets == b.facets && a.degenerateFacets == b.degenerateFacets &&
           a.reversedNormals == b.reversedNormals && a.cornersJoined == b.cornersJoined && a.corners == b.corners &&
           a.openEdges == b.openEdges && a.overSharedEdges == b.overSharedEdges &&
           a.windingConflicts == b.windingConflicts && a.shells == b.shells && a.closedShells == b.closedShells &&
           a.insideOutShells == b.insideOutShells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // An empty input still needs a nonzero piece size for the loop in Analyse; with size 0 that
    // loop simply never runs.
    const Measured whole = Analyse(bytes, size == 0 ? 1 : size);
    const GeometryFileAnalysis& a = whole.analysis;
    // The analyser must have seen every facet the stream decoded, no more and no fewer.
    FUZZ_EXPECT(a.facets == whole.streamed);
    FUZZ_EXPECT(a.bytes == size);
    FUZZ_EXPECT(whole.peak <= GeometryFileAnalyzer::MemoryAllowance(size));
    FUZZ_EXPECT(a.degenerateFacets <= a.facets && a.reversedNormals <= a.facets);
    FUZZ_EXPECT(a.corners <= 3 * a.facets);
    FUZZ_EXPECT(a.openEdges + a.overSharedEdges + a.windingConflicts <= 3 * a.facets);
    FUZZ_EXPECT(a.insideOutShells <= a.closedShells && a.closedShells <= a.shells && a.shells <= a.facets);
    // Without joined corners, no corners and no shells may be counted.
    FUZZ_EXPECT(a.cornersJoined || (a.corners == 0 && a.shells == 0));
    FUZZ_EXPECT(a.bounds.Empty() || a.facets > 0);
    // Pieces of any size give the same answer as the whole.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{50}}) {
        FUZZ_EXPECT(Same(Analyse(bytes, piece).analysis, a));
    }
    return 0;
}
