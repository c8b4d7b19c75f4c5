/*
 * Decides, from an STL file's bytes fed piece by piece, whether the file is a valid STL and, if
 * not, why, in one sentence for the user. Begin takes the size, Consume takes the pieces in order
 * and Finish gives the verdict. The first problem found moves mode_ to kDecided, after which
 * Consume returns false so the caller can stop reading. In kHeader the header is gathered and
 * DecideFormat chooses binary or ASCII. Binary records are checked float by float, while ASCII
 * text is split into words that AsciiWord matches one place at a time against kFacetWords.
 */
#include "machine/stl_file_check.h"

#include "machine/stl_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kHeaderSize = kStlHeaderSize;
constexpr std::size_t kRecordSize = kStlRecordSize;

// The words of one facet in order; kNumber stands for a number.
constexpr char kNumber[] = "";
// Places 2 to 4, 8 to 10, 12 to 14 and 16 to 18 hold numbers; expected_ walks this array and
// returns to 0 after "endfacet".
constexpr std::array<const char*, 21> kFacetWords = {
    "facet",  "normal", kNumber, kNumber, kNumber, "outer",   "loop",    "vertex", kNumber, kNumber, kNumber,
    "vertex", kNumber,  kNumber, kNumber, "vertex", kNumber, kNumber, kNumber,  "endloop", "endfacet"};
constexpr std::size_t kEndFacetWord = kFacetWords.size() - 1;

// This compares pointers, not text. Only the kNumber entries hold its address, so no keyword place
// can be taken for a number place.
bool IsNumberPlace(std::size_t index) { return kFacetWords[index] == kNumber; }

// A little-endian IEEE float's bits are all ones in the exponent for infinity and NaN.
bool IsFiniteFloatAt(const std::uint8_t* bytes)
{
    // The bits are assembled byte by byte, so the test is the same on any host byte order and
    // needs no aligned float load.
    const std::uint32_t bits = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                               (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

std::string Quoted(std::string_view word)
{
    std::string text = "\"";
    for (const char c : word) {
        // Control characters become '?' so that a stray byte cannot break the one-line message;
        // other bytes pass as they are.
        text += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    }
    return text + "\"";
}

} // namespace

bool StlFileCheck::Begin(std::uint64_t size)
{
    size_ = size;
    // An empty file is decided at once, and Finish then reports it without any bytes being read.
    if (size == 0) {
        problem_ = "it is empty";
        mode_ = Mode::kDecided;
        return false;
    }
    return true;
}

bool StlFileCheck::Consume(std::span<const std::uint8_t> piece)
{
    // seen_ counts every byte handed in, so Finish can tell whether a binary file arrived whole.
    seen_ += piece.size();
    if (mode_ == Mode::kHeader) {
        const std::size_t take = std::min(kHeaderSize - header_.size(), piece.size());
        header_.append(reinterpret_cast<const char*>(piece.data()), take);
        if (header_.size() < kHeaderSize) {
            return true;
        }
        DecideFormat();
        if (mode_ == Mode::kBinary) {
            piece = piece.subspan(take);
        } else if (mode_ == Mode::kAscii) {
            // The header's bytes are also the start of the ASCII text, so a copy of them is run
            // through the word reader before the rest of the piece.
            const std::string header = header_;
            ConsumeAscii(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
            piece = piece.subspan(take);
        }
    }
    if (mode_ == Mode::kBinary) {
        ConsumeBinary(piece);
    } else if (mode_ == Mode::kAscii) {
        ConsumeAscii(piece);
    }
    return mode_ != Mode::kDecided;
}

std::string StlFileCheck::BinarySizeProblem() const
{
    if (facetCount_ == 0) {
        return "it is a binary STL without facets (its header counts 0), or not an STL at all";
    }
    // The product is computed in 64 bits because 50 x 4294967295 is far beyond 32 bits. For a
    // count of 10, the message asks for 84 + 500 = 584 bytes.
    const std::uint64_t expected = kHeaderSize + kRecordSize * std::uint64_t{facetCount_};
    return "its size, " + std::to_string(size_) + " bytes, is not 84 + 50 x " + std::to_string(facetCount_) + " = " +
           std::to_string(expected) + " bytes for the " + std::to_string(facetCount_) +
           " facets its header counts: the file is cut short or is not a binary STL";
}

void StlFileCheck::DecideFormat()
{
    // The count is read only from a full header; for a shorter file, facetCount_ stays 0.
    if (header_.size() >= kHeaderSize) {
        facetCount_ = BinaryStlFacetCount(header_);
    }
    switch (DecideStlFormat(header_, size_)) {
    case StlFormat::kBinary:
        mode_ = Mode::kBinary;
        return;
    case StlFormat::kAscii:
        mode_ = Mode::kAscii;
        return;
    case StlFormat::kNeither:
        break;
    }
    mode_ = Mode::kDecided;
    // A file shorter than the header cannot be binary. A full-length file failed the size test,
    // which BinarySizeProblem spells out, including a count of 0.
    problem_ = header_.size() < kHeaderSize
                   ? "it has only " + std::to_string(size_) + " bytes and does not begin with \"solid\": too short for a binary STL"
                   : BinarySizeProblem();
}

void StlFileCheck::ConsumeBinary(std::span<const std::uint8_t> piece)
{
    // The loop ends as soon as a record has a non-finite float, so later records are not examined.
    while (!piece.empty() && mode_ == Mode::kBinary) {
        const std::size_t take = std::min(kRecordSize - recordFill_, piece.size());
        std::memcpy(record_ + recordFill_, piece.data(), take);
        recordFill_ += take;
        piece = piece.subspan(take);
        if (recordFill_ < kRecordSize) {
            return;
        }
        recordFill_ = 0;
        // facets_ is incremented before the floats are checked, so the message names the facet
        // 1-based: a NaN in the third record reports facet 3.
        ++facets_;
        // The normal and the three vertices: twelve floats.
        for (std::size_t i = 0; i < 12; ++i) {
            if (!IsFiniteFloatAt(record_ + 4 * i)) {
                problem_ = "facet " + std::to_string(facets_) + " has a coordinate that is not a finite number";
                mode_ = Mode::kDecided;
                return;
            }
        }
    }
}

void StlFileCheck::AsciiFailure(std::string why)
{
    asciiFailed_ = true;
    std::string text = "it begins with \"solid\" but is not a readable ASCII STL (line " + std::to_string(wordLine_) +
                       ": " + why + ")";
    // A file that begins with "solid" but is at least a header long also gets the binary reading's
    // failure, so both readings appear as ruled out.
    if (size_ >= kHeaderSize) {
        text += ", nor a binary STL (" + BinarySizeProblem() + ")";
    }
    problem_ = std::move(text);
    mode_ = Mode::kDecided;
}

void StlFileCheck::AsciiWord(bool endsLine)
{
    const std::string_view word = word_;
    // expected_ is -1 before the first solid and -2 after an "endsolid". In both cases only
    // "solid" may come next, and a new solid starts again at place 0.
    if (expected_ < 0) {
        if (IsStlKeyword(word, "solid")) {
            expected_ = 0;
            skippingLine_ = !endsLine; // the solid's name, any text, up to the end of its line
            return;
        }
        AsciiFailure(expected_ == -1 ? "it does not begin with \"solid\"" : Quoted(word) + " where \"solid\" or the end of the file belongs");
        return;
    }
    const auto place = static_cast<std::size_t>(expected_);
    // "endsolid" is accepted only between facets, at place 0, so a solid cut off mid-facet fails
    // on it.
    if (place == 0 && IsStlKeyword(word, "endsolid")) {
        expected_ = -2;
        skippingLine_ = !endsLine;
        return;
    }
    if (IsNumberPlace(place)) {
        const std::optional<double> number = ParseStlNumber(word);
        if (!number) {
            AsciiFailure(Quoted(word) + " where a number belongs");
            return;
        }
        // An overlarge number such as 1e999 parses but is infinite. The problem names the facet
        // 1-based, since that facet is not yet counted, and gives its line, without the binary
        // explanation that AsciiFailure adds.
        if (!std::isfinite(*number)) {
            problem_ = "facet " + std::to_string(facets_ + 1) + " (line " + std::to_string(wordLine_) +
                       ") has a coordinate that is not a finite number";
            mode_ = Mode::kDecided;
            return;
        }
    } else if (!IsStlKeyword(word, kFacetWords[place])) {
        AsciiFailure(Quoted(word) + " where \"" + kFacetWords[place] + "\"" +
                     (place == 0 ? " or \"endsolid\"" : "") + " belongs");
        return;
    }
    // After "endfacet" the facet is counted, and the next word must again be "facet" or
    // "endsolid".
    if (place == kEndFacetWord) {
        ++facets_;
        expected_ = 0;
    } else {
        expected_ = static_cast<int>(place + 1);
    }
}

void StlFileCheck::ConsumeAscii(std::span<const std::uint8_t> piece)
{
    for (const std::uint8_t c : piece) {
        if (mode_ != Mode::kAscii) {
            return;
        }
        if (c == '\n') {
            // Lines are counted before skipping, so the newline that ends a solid's name still
            // advances line_.
            ++line_;
        }
        if (skippingLine_) {
            // Skipping ends at the newline, so the next word is read from the following line.
            skippingLine_ = c != '\n';
            continue;
        }
        if (!IsStlBlank(c)) {
            if (word_.empty()) {
                // Records the line where a word starts, used in every message about that word.
                wordLine_ = line_;
            }
            // A word that has reached kLongestWord characters fails on its next character.
            if (word_.size() == kLongestWord) {
                AsciiFailure("a word longer than " + std::to_string(kLongestWord) + " characters");
                return;
            }
            word_ += static_cast<char>(c);
            continue;
        }
        if (!word_.empty()) {
            // A newline ending the word tells AsciiWord that no name follows "solid" or
            // "endsolid"; any other blank means the rest of the line is the name.
            AsciiWord(c == '\n');
            word_.clear();
        }
    }
}

std::optional<std::string> StlFileCheck::Finish()
{
    // A file shorter than the header never left kHeader in Consume. It is classified here and, if
    // ASCII, read now from the header bytes.
    if (mode_ == Mode::kHeader) {
        DecideFormat();
        if (mode_ == Mode::kAscii) {
            const std::string header = header_;
            ConsumeAscii(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
        }
    }
    if (mode_ == Mode::kAscii && !word_.empty()) {
        // A last word with nothing after it ends with the file, which counts as the end of its
        // line.
        AsciiWord(true);
        word_.clear();
    }
    if (mode_ == Mode::kAscii) {
        // Messages about the end of the file point at its last line.
        wordLine_ = line_;
        // Only -2 means the last word was an "endsolid" or its name. facets_ counts facets across
        // all the solids.
        if (expected_ != -2) {
            AsciiFailure("the file ends before \"endsolid\"");
        } else if (facets_ == 0) {
            problem_ = "it is an ASCII STL without facets";
        }
        mode_ = Mode::kDecided;
    }
    // Fewer bytes arrived than Begin announced, even if every record seen was valid.
    if (mode_ == Mode::kBinary && seen_ < size_) {
        problem_ = "it was not read to its end";
    }
    return problem_;
}
