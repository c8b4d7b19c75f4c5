#include "machine/stl_syntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Whether a number that from_chars found out of range is so small that it
// reads as zero rather than so large that it is infinite: the decimal
// exponent of its first significant digit is negative. `word` has the form
// from_chars accepted: digits, an optional point and digits, an optional
// exponent.
bool IsTooSmallToRepresent(std::string_view word)
{
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        word.remove_prefix(1);
    }
    const std::size_t exponentAt = word.find_first_of("eE");
    const std::string_view mantissa = word.substr(0, exponentAt);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // The first significant digit's power of ten, counted from the point.
    std::int64_t lead = 0;
    bool found = false;
    for (std::size_t i = 0; i < mantissa.size() && !found; ++i) {
        if (mantissa[i] >= '1' && mantissa[i] <= '9') {
            lead = i < point ? static_cast<std::int64_t>(point - i) - 1 : -static_cast<std::int64_t>(i - point);
            found = true;
        }
    }
    std::int64_t exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = word.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        for (const char c : digits) {
            // Far beyond any double's range; more digits change nothing.
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), std::int64_t{1} << 40);
        }
        exponent = negative ? -exponent : exponent;
    }
    return found && lead + exponent < 0;
}

} // namespace

std::uint32_t BinaryStlFacetCount(std::string_view start)
{
    const auto* count = reinterpret_cast<const std::uint8_t*>(start.data() + 80);
    return std::uint32_t{count[0]} | (std::uint32_t{count[1]} << 8) | (std::uint32_t{count[2]} << 16) |
           (std::uint32_t{count[3]} << 24);
}

StlFormat DecideStlFormat(std::string_view start, std::uint64_t size)
{
    if (start.size() >= kStlHeaderSize) {
        const std::uint32_t facets = BinaryStlFacetCount(start);
        if (facets > 0 && size == kStlHeaderSize + kStlRecordSize * std::uint64_t{facets}) {
            return StlFormat::kBinary;
        }
    }
    std::size_t first = 0;
    while (first < start.size() && IsStlBlank(static_cast<std::uint8_t>(start[first]))) {
        ++first;
    }
    if (start.size() - first >= 5 && IsStlKeyword(start.substr(first, 5), "solid")) {
        return StlFormat::kAscii;
    }
    return StlFormat::kNeither;
}

bool IsStlBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsStlKeyword(std::string_view word, std::string_view lowerKeyword)
{
    if (word.size() != lowerKeyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != lowerKeyword[i]) {
            return false;
        }
    }
    return true;
}

std::optional<double> ParseStlNumber(std::string_view word)
{
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range && end == word.data() + word.size()) {
        // Out of range is a number still: zero when too small to represent, infinite when too large.
        return IsTooSmallToRepresent(word) ? 0.0 : HUGE_VAL;
    }
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}
