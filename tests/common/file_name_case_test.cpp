/*
 * Checks SameFileName and FileNameCaseKey against a table of name pairs, then checks that the key
 * upper-cases cased characters and leaves all others alone. On Windows it also compares
 * SameFileName with the system's ordinal case-insensitive comparison across the Basic Multilingual
 * Plane. The table expects some characters to stay distinct from their usual case partners: final
 * sigma, title-case DZ, the micro sign, sharp s, dotless i and long s.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/file_name_case.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The label names the case in test output; same is whether a and b should count as one file name.
struct NameCase {
    const char* label;
    std::wstring a;
    std::wstring b;
    bool same;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

class SameFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SameFileNameTest, ComparesAsWindowsDoes)
{
    // Each pair is checked in both orders, and key equality must give the same answer, so the key
    // and the comparison cannot drift apart.
    EXPECT_EQ(SameFileName(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(SameFileName(GetParam().b, GetParam().a), GetParam().same);
    EXPECT_EQ(FileNameCaseKey(GetParam().a) == FileNameCaseKey(GetParam().b), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameFileNameTest,
    testing::Values(NameCase{"Ascii", L"Mill.TorlaSimCfg", L"mill.torlasimcfg", true},
                    NameCase{"AsciiDiffers", L"Mill.TorlaSim", L"Mill.TorlaSimCfg", false},
                    NameCase{"Empty", L"", L"", true},
                    NameCase{"Latin1", L"M\u00E5ler \u00FEorn.pst", L"M\u00C5LER \u00DEORN.PST", true},
                    NameCase{"YWithDiaeresisMapsOutsideLatin1", L"\u00FF", L"\u0178", true},
                    NameCase{"LatinExtendedPairs", L"\u0101\u0107\u017E", L"\u0100\u0106\u017D", true},
                    NameCase{"Greek", L"\u03B1\u03B2\u03C9", L"\u0391\u0392\u03A9", true},
                    NameCase{"FinalSigmaKeepsItsCase", L"\u03C2", L"\u03A3", false},
                    NameCase{"TitleCaseDzKeepsItsCase", L"\u01C5", L"\u01C4", false},
                    NameCase{"SmallDzMapsToItsCapital", L"\u01C6", L"\u01C4", true},
                    NameCase{"MicroSignIsNotMu", L"\u00B5", L"\u039C", false},
                    NameCase{"IotaSubscript", L"\u1F80", L"\u1F88", true},
                    NameCase{"Cyrillic", L"\u0441\u0442\u0430\u043D\u043E\u043A", L"\u0421\u0422\u0410\u041D\u041E\u041A", true},
                    NameCase{"Fullwidth", L"\uFF41", L"\uFF21", true},
                    NameCase{"SharpSIsNotDoubleS", L"stra\u00DFe", L"STRASSE", false},
                    NameCase{"DotlessIIsNotI", L"\u0131", L"I", false},
                    NameCase{"LongSIsNotS", L"\u017F", L"S", false},
                    NameCase{"DigitsAndMarksAsTheyAre", L"a1_-.", L"A1_-.", true},
                    NameCase{"LengthDiffers", L"a", L"aa", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileNameCaseKey, LeavesUpperCaseAndUncasedCharactersAlone)
{
    EXPECT_EQ(FileNameCaseKey(L"parts\\Base 1.STL"), L"PARTS\\BASE 1.STL");
    EXPECT_EQ(FileNameCaseKey(L"\u65E5\u672C\u00D7"), L"\u65E5\u672C\u00D7");
}

#ifdef _WIN32
// The system's own comparison agrees for every character of the Basic
// Multilingual Plane, paired with each character at any distance that upper
// case moves a character in either's table.
TEST(SameFileName, AgreesWithTheSystemOnEveryCharacter)
{
    // Gathers every offset the key moves a character by: 'a' (0x61) keys to 'A' (0x41), adding
    // -32; characters the key leaves alone add 0.
    std::set<int> distances;
    for (int c = 0; c < 0x10000; ++c) {
        const std::wstring one(1, static_cast<wchar_t>(c));
        distances.insert(static_cast<int>(FileNameCaseKey(one)[0]) - c);
    }
    int disagreements = 0;
    for (int c = 0; c < 0x10000; ++c) {
        for (const int distance : distances) {
            const int other = c + distance;
            // Distance 0 would pair a character with itself, and an offset past either end leaves
            // the 16-bit range.
            if (distance == 0 || other < 0 || other > 0xFFFF) {
                continue;
            }
            const wchar_t a = static_cast<wchar_t>(c);
            const wchar_t b = static_cast<wchar_t>(other);
            // The TRUE argument makes the system comparison ignore case, ordinally rather than by
            // locale.
            const bool system = ::CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
            // Every mismatch is counted, but only the first 20 are reported, because the counter
            // is incremented only when the two answers differ.
            if (system != SameFileName(std::wstring_view(&a, 1), std::wstring_view(&b, 1)) && ++disagreements <= 20) {
                ADD_FAILURE() << "U+" << std::hex << c << " and U+" << other << ": the system says "
                              << (system ? "same" : "different");
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}
#endif

} // namespace
