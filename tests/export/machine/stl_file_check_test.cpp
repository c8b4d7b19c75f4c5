// ASCII STL read as its grammar says, at the edges where a reader that takes
// the rest of a keyword's line as a name goes wrong.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "machine/stl_file_check.h"
#include "tests/export/sample_machine.h"

namespace {

// One table row: label names the instance through PrintTo and the name generator, and problem is
// matched as a substring of the reason.
struct GrammarCase {
    const char* label;
    std::string content;
    const char* problem; // nullptr: a valid STL; otherwise a part of the reason
    friend void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.label; }
};

// The answer for the file read whole, and read a byte at a time.
std::optional<std::string> Check(const std::string& content, std::size_t pieceSize)
{
    StlFileCheck check;
    // Begin is given the total size up front. If it or any Consume returns false, no more pieces
    // are fed, but Finish is still called for the answer.
    bool reading = check.Begin(content.size());
    for (std::size_t at = 0; reading && at < content.size(); at += pieceSize) {
        // substr clamps the last piece, so it may be shorter than pieceSize.
        const std::string_view piece = std::string_view(content).substr(at, pieceSize);
        reading = check.Consume(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    }
    return check.Finish();
}

class StlGrammarTest : public testing::TestWithParam<GrammarCase> {};

TEST_P(StlGrammarTest, ReadsAsciiByItsGrammar)
{
    const std::string& content = GetParam().content;
    // Reading one byte at a time puts a piece boundary between every two bytes. A keyword, a
    // "\r\n" or a number split across Consume calls must give the same answer as the whole file.
    for (const std::size_t pieceSize : {content.size(), std::size_t{1}}) {
        const std::optional<std::string> problem = Check(content, pieceSize);
        if (GetParam().problem == nullptr) {
            // The message is built only when the check fails, which is when problem holds a value,
            // so the dereference has something to read.
            EXPECT_FALSE(problem) << "in pieces of " << pieceSize << ": " << *problem;
        } else {
            // ASSERT ends the test on an empty answer, so the find below never dereferences an
            // empty optional.
            ASSERT_TRUE(problem) << "in pieces of " << pieceSize;
            EXPECT_NE(problem->find(GetParam().problem), std::string::npos) << *problem;
        }
    }
}

const std::string kFacet = AsciiStlFacet();

// The number cases work by magnitude: 1e-999 and -0.0001e-400, which is -1e-404, lie below the
// smallest double and must read as zero. 1e999 lies above the largest double. "0." followed by 200
// zeros and a 1, times 1e600, is 1e-201 times 1e600, which is 1e399: past the largest double even
// though the digits alone look tiny.
INSTANTIATE_TEST_SUITE_P(
    Table, StlGrammarTest,
    testing::Values(
        GrammarCase{"SolidWithoutName", "solid\n" + kFacet + "endsolid\n", nullptr},
        GrammarCase{"SolidWithoutNameWindowsLineEnds", "solid\r\n" + kFacet + "endsolid\r\n", nullptr},
        GrammarCase{"EndsolidAtTheEndOfTheFile", "solid part\n" + kFacet + "endsolid", nullptr},
        GrammarCase{"NameOfSeveralWords", "solid left arm, v2\n" + kFacet + "endsolid left arm, v2\n", nullptr},
        GrammarCase{"KeywordsInUpperCase", "SOLID\n" + AsciiStlFacet("+1.5E+000") + "ENDSOLID\n", nullptr},
        GrammarCase{"TwoSolids", "solid a\n" + kFacet + "endsolid a\nsolid b\n" + kFacet + "endsolid b\n", nullptr},
        GrammarCase{"TwoSolidsWithoutNames", "solid\n" + kFacet + "endsolid\nsolid\n" + kFacet + "endsolid\n", nullptr},
        GrammarCase{"TooSmallToRepresentReadsAsZero", "solid\n" + AsciiStlFacet("1e-999") + "endsolid\n", nullptr},
        GrammarCase{"TooSmallWithSignAndPoint", "solid\n" + AsciiStlFacet("-0.0001e-400") + "endsolid\n", nullptr},
        GrammarCase{"TooLargeIsNotFinite", "solid\n" + AsciiStlFacet("1e999") + "endsolid\n",
                    "facet 1 (line 4) has a coordinate that is not a finite number"},
        GrammarCase{"TooLargeByItsDigits", "solid\n" + AsciiStlFacet("0." + std::string(200, '0') + "1e600") +
                                               "endsolid\n",
                    "not a finite number"},
        GrammarCase{"RubbishLineAfterBareSolid", "solid\nthis is no facet\n" + kFacet + "endsolid\n",
                    "line 2: \"this\" where \"facet\" or \"endsolid\" belongs"},
        GrammarCase{"RubbishLineAfterBareEndsolid", "solid\n" + kFacet + "endsolid\nrubbish\n",
                    "\"rubbish\" where \"solid\" or the end of the file belongs"},
        GrammarCase{"SolidAlone", "solid", "ends before \"endsolid\""},
        GrammarCase{"SolidWithoutFacets", "solid\nendsolid\n", "ASCII STL without facets"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
