/*
 * Turns the bytes of an STL file, fed piece by piece, into facets without holding the file.
 * Consume first gathers the header, then DecideFormat picks binary, ASCII or neither from the
 * header and the size given to Begin. Binary bytes are cut into fixed records; ASCII bytes are
 * split into blank-separated words that drive a small state machine in AsciiWord. Each facet goes
 * through Emit into pending_, which Flush hands to the batch callback. Finish must follow the last
 * piece so that a short file is still classified, a final word is read and the last partial batch
 * is delivered.
 */
#include "machine/stl_facet_stream.h"

#include "machine/stl_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kHeaderSize = kStlHeaderSize;
constexpr std::size_t kRecordSize = kStlRecordSize;

float LoadFloat(const std::uint8_t* bytes)
{
    // Binary STL stores little-endian IEEE floats, as every machine this runs on does.
    float value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Record layout: the normal's three floats start at offset 0, then each corner's three start at 12
// + 12 x corner, so corner 2's z is at 12 + 24 + 8 = 44. The bytes after the twelfth float are not
// read.
StlFacet FacetOfRecord(const std::uint8_t* record)
{
    StlFacet facet;
    for (std::size_t i = 0; i < 3; ++i) {
        facet.normal[i] = LoadFloat(record + 4 * i);
    }
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < 3; ++i) {
            facet.corners[c][i] = LoadFloat(record + 12 + 12 * c + 4 * i);
        }
    }
    return facet;
}

// A whole word as a number, as the check reads it; empty when it is not one.
// A number beyond a float's range is infinite: the facet then has no finite
// corner; one too small to represent is zero.
std::optional<float> ParseFloat(std::string_view word)
{
    const std::optional<double> value = ParseStlNumber(word);
    if (!value) {
        return std::nullopt;
    }
    // The test is a negated comparison so that NaN, which compares false, also takes this branch
    // and stays NaN. A finite value beyond float's range, say 1e39, becomes +infinity instead of
    // going through an out-of-range conversion.
    if (!(std::fabs(*value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        return std::isnan(*value) ? std::numeric_limits<float>::quiet_NaN()
                                  : std::copysign(std::numeric_limits<float>::infinity(), *value);
    }
    return static_cast<float>(*value);
}

} // namespace

bool HasFiniteCorners(const StlFacet& facet)
{
    for (const auto& corner : facet.corners) {
        for (const float c : corner) {
            if (!std::isfinite(c)) {
                return false;
            }
        }
    }
    return true;
}

// With a full batch reserved up front, Emit never reallocates pending_ before it is flushed.
StlFacetStream::StlFacetStream(FacetBatch batch) : batch_(std::move(batch)) { pending_.reserve(kBatchFacets); }

void StlFacetStream::Begin(std::uint64_t size) { size_ = size; }

void StlFacetStream::Consume(std::span<const std::uint8_t> piece)
{
    // Header bytes may arrive over several pieces, and only a full header lets the format be
    // chosen. The bytes past the header in this piece then go to the chosen reader; in kNone mode
    // every later byte is dropped.
    if (mode_ == Mode::kHeader) {
        const std::size_t take = std::min(piece.size(), kHeaderSize - header_.size());
        header_.append(reinterpret_cast<const char*>(piece.data()), take);
        piece = piece.subspan(take);
        if (header_.size() < kHeaderSize) {
            return;
        }
        DecideFormat();
    }
    if (mode_ == Mode::kBinary) {
        ConsumeBinary(piece);
    } else if (mode_ == Mode::kAscii) {
        ConsumeAscii(piece);
    }
}

void StlFacetStream::Finish()
{
    if (mode_ == Mode::kHeader) {
        // Shorter than a binary header: only an ASCII file can be this small.
        DecideFormat();
    }
    // A file need not end in a blank, so its last word is only complete here.
    if (mode_ == Mode::kAscii) {
        AsciiWord();
    }
    // Hands on the last facets, fewer than a batch.
    Flush();
}

void StlFacetStream::DecideFormat()
{
    switch (DecideStlFormat(header_, size_)) {
    case StlFormat::kBinary:
        mode_ = Mode::kBinary;
        return;
    case StlFormat::kAscii: {
        mode_ = Mode::kAscii;
        // The header's bytes are also the start of the ASCII text, so they are replayed through
        // the word reader. The clear leaves the moved-from header_ definitely empty.
        const std::string header = std::move(header_);
        header_.clear();
        ConsumeAscii(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
        return;
    }
    case StlFormat::kNeither:
        break;
    }
    mode_ = Mode::kNone;
}

void StlFacetStream::ConsumeBinary(std::span<const std::uint8_t> piece)
{
    // A record split across pieces is finished first from the front of this piece: with 30 bytes
    // held, the next 20 complete it.
    if (recordFill_ > 0) {
        const std::size_t take = std::min(piece.size(), kRecordSize - recordFill_);
        std::memcpy(record_.data() + recordFill_, piece.data(), take);
        recordFill_ += take;
        piece = piece.subspan(take);
        if (recordFill_ < kRecordSize) {
            return;
        }
        recordFill_ = 0;
        Emit(FacetOfRecord(record_.data()));
    }
    // Whole records are read in place. The leftover, always shorter than a record, is kept for the
    // next piece, and a leftover still held at Finish is never emitted.
    while (piece.size() >= kRecordSize) {
        Emit(FacetOfRecord(piece.data()));
        piece = piece.subspan(kRecordSize);
    }
    std::memcpy(record_.data(), piece.data(), piece.size());
    recordFill_ = piece.size();
}

void StlFacetStream::ConsumeAscii(std::span<const std::uint8_t> piece)
{
    // A word longer than kLongestWord keeps only its first characters and is flagged, so AsciiWord
    // treats it as a break instead of a number or keyword.
    for (const std::uint8_t c : piece) {
        if (IsStlBlank(c)) {
            AsciiWord();
        } else if (word_.size() < kLongestWord) {
            word_.push_back(static_cast<char>(c));
        } else {
            wordTooLong_ = true;
        }
    }
}

void StlFacetStream::AsciiWord()
{
    if (word_.empty()) {
        return;
    }
    const std::string_view word = word_;
    std::optional<float> number;
    // A word that is neither a keyword nor an expected number ends the current run of numbers, so
    // the rest of that normal or vertex is ignored until the next keyword.
    if (wordTooLong_) {
        numbersFor_ = 0;
    } else if (IsStlKeyword(word, "normal")) {
        numbersFor_ = 1;
        numbersSeen_ = 0;
    } else if (IsStlKeyword(word, "vertex")) {
        numbersFor_ = 2;
        numbersSeen_ = 0;
    } else if (IsStlKeyword(word, "facet")) {
        cornersSeen_ = 0;
        numbersFor_ = 0;
        // Only "facet" clears the corners, so corners from an unfinished facet never mix into the
        // next one.
        facet_ = StlFacet();
    } else if (numbersFor_ == 0 || !(number = ParseFloat(word))) {
        numbersFor_ = 0;
    } else if (numbersFor_ == 1) {
        facet_.normal[static_cast<std::size_t>(numbersSeen_)] = *number;
        numbersFor_ = ++numbersSeen_ < 3 ? 1 : 0;
    } else if (cornersSeen_ < 3) {
        facet_.corners[static_cast<std::size_t>(cornersSeen_)][static_cast<std::size_t>(numbersSeen_)] = *number;
        if (++numbersSeen_ == 3) {
            numbersFor_ = 0;
            if (++cornersSeen_ == 3) {
                Emit(facet_);
            }
        }
    }
    word_.clear();
    wordTooLong_ = false;
}

void StlFacetStream::Emit(const StlFacet& facet)
{
    pending_.push_back(facet);
    // facets_ counts every facet emitted, including those still waiting in pending_.
    ++facets_;
    if (pending_.size() == kBatchFacets) {
        Flush();
    }
}

void StlFacetStream::Flush()
{
    if (!pending_.empty()) {
        // The callback's span views pending_, which is cleared right after, so the span is valid
        // only during the call.
        batch_(pending_);
        pending_.clear();
    }
}
