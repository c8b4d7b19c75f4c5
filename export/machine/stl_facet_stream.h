#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One triangle of an STL file as stored: the normal the file gives and three corners.
struct StlFacet {
    std::array<float, 3> normal{};
    std::array<std::array<float, 3>, 3> corners{};
};

// True when every corner coordinate is a finite number (the normal aside).
bool HasFiniteCorners(const StlFacet& facet);

// Takes the facets of an STL file from its bytes in order, without holding
// the file: hands them on in batches of at most kBatchFacets. A binary STL is
// one whose size is exactly 84 + 50 x the count in its header; otherwise a
// file that starts with "solid" is read as ASCII, taking the numbers after
// each "normal" and "vertex" (a facet is complete at its third vertex); any
// other file has no facets. Whether the file is a valid STL is the check's
// concern (StlFileCheck): this reads what can be read.
class StlFacetStream {
public:
    using FacetBatch = std::function<void(std::span<const StlFacet> facets)>;
    static constexpr std::size_t kBatchFacets = 8192;
    // A longer ASCII word is passed over (it cannot be a number or a keyword).
    static constexpr std::size_t kLongestWord = 256;

    explicit StlFacetStream(FacetBatch batch);

    // The file's size, before its bytes.
    void Begin(std::uint64_t size);
    // The next bytes of the file.
    void Consume(std::span<const std::uint8_t> piece);
    // After the last piece: hands on the last facets.
    void Finish();

    [[nodiscard]] std::uint64_t Facets() const { return facets_; }

private:
    enum class Mode { kHeader, kBinary, kAscii, kNone };

    void DecideFormat();
    void ConsumeBinary(std::span<const std::uint8_t> piece);
    void ConsumeAscii(std::span<const std::uint8_t> piece);
    void AsciiWord();
    void Emit(const StlFacet& facet);
    void Flush();

    FacetBatch batch_;
    std::vector<StlFacet> pending_;
    std::uint64_t facets_ = 0;
    Mode mode_ = Mode::kHeader;
    std::uint64_t size_ = 0;
    std::string header_;

    // Binary: the record being assembled.
    std::array<std::uint8_t, 50> record_{};
    std::size_t recordFill_ = 0;

    // ASCII: the current word; what the next numbers are (0: nothing, 1: the
    // normal, 2: a vertex), how many of them came, and the facet so far.
    std::string word_;
    bool wordTooLong_ = false;
    int numbersFor_ = 0;
    int numbersSeen_ = 0;
    int cornersSeen_ = 0;
    StlFacet facet_;
};
