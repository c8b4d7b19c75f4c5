#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Checks that a file is an STL the simulator can load, from its bytes in
// order, without holding them: a binary STL (an 80-byte header, a 32-bit facet
// count, 50 bytes per facet) whose size is exactly 84 + 50 x the count, with at
// least one facet; or an ASCII STL ("solid" ... "endsolid", facets of a normal
// and three vertices) with at least one facet. Every number must be finite.
//
// The ASCII grammar, keywords in any case, words separated by white space:
//   file  := solid+
//   solid := "solid" name? EOL facet* "endsolid" name? (EOL | end of file)
//   facet := "facet" "normal" n n n "outer" "loop" ("vertex" n n n){3} "endloop" "endfacet"
// where a name is the rest of its line, any text. A number that is too small
// to represent reads as zero (finite); one too large is infinite.
class StlFileCheck {
public:
    // The file's size, before its bytes. False when the rest need not be read.
    bool Begin(std::uint64_t size);
    // The next bytes. False once the answer is known and the rest need not be read.
    bool Consume(std::span<const std::uint8_t> piece);
    // After the last piece: why the file is not a valid STL, or nothing when it is one.
    [[nodiscard]] std::optional<std::string> Finish();

    // The longest word an ASCII STL may have (numbers, keywords); a longer one
    // means the file is something else.
    static constexpr std::size_t kLongestWord = 256;

private:
    enum class Mode { kHeader, kBinary, kAscii, kDecided };

    void DecideFormat();
    void ConsumeBinary(std::span<const std::uint8_t> piece);
    void ConsumeAscii(std::span<const std::uint8_t> piece);
    // `endsLine`: the word ended with its line (or the file), so no name follows it.
    void AsciiWord(bool endsLine);
    void AsciiFailure(std::string why);
    [[nodiscard]] std::string BinarySizeProblem() const;

    Mode mode_ = Mode::kHeader;
    std::uint64_t size_ = 0;
    std::uint64_t seen_ = 0;
    std::string header_; // the first 84 bytes
    std::optional<std::string> problem_;

    // Binary: the facet being assembled, and how many are done.
    std::uint8_t record_[50] = {};
    std::size_t recordFill_ = 0;
    std::uint64_t facets_ = 0;
    std::uint32_t facetCount_ = 0;

    // ASCII: the current word, the line, where in a facet's words the reader
    // is, and whether the rest of the line is a solid's name.
    std::string word_;
    std::uint64_t line_ = 1;
    std::uint64_t wordLine_ = 1;
    int expected_ = -1; // -1: "solid" expected; -2: "solid" or the end; otherwise the place in kFacetWords
    bool skippingLine_ = false;
    bool asciiFailed_ = false;
};
