/*
 * Tests the check that runs before an export. A clean machine is written to a scratch folder, one
 * table case alters it, and the check must list each expected problem once, in order, by subject
 * and reason. Further tests tie the check to the export's own preparation (it passes exactly what
 * preparation takes, with the same reason), bound the listed problems while counting the rest,
 * survive deep nesting, and feed the piecewise STL check the same bytes in differently sized
 * pieces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "machine/machine_preflight.h"
#include "machine/stl_file_check.h"
#include "outputs/machine_preparation.h"
#include "tests/export/export_test_support.h"
#include "tests/export/sample_machine.h"

namespace {

// A complete ASCII STL: AsciiStlFacet's text between matching solid and endsolid lines.
const std::string kGoodAscii = "solid part\n" + AsciiStlFacet() + "endsolid part\n";

// A machine whose document names its geometry through two components, with
// a user configuration that assigns a third file to one of them.
constexpr char kDocument[] = R"({
  "MachineDefinition": {
    "Header": { "GUID": "", "Orientation": "Vertical" },
    "Base": { "GUID": "BASE", "Geometry": null },
    "Table": { "GUID": "TABLE", "Geometry": { "Path": "table.stl" } },
    "Head": { "GUID": "HEAD", "Geometry": [ { "Path": "parts/head.stl" } ] }
  }
})";
// Assigns "parts\base.stl" to BASE, whose Geometry is null in the document, so that file is named
// only once the configuration is merged.
constexpr char kConfiguration[] =
    R"({ "UserConfiguration": { "Models": [ { "GUID": "BASE", "Geometry": { "Path": "parts\\base.stl" } } ] } })";

void WriteCleanMachine(const PortableScratchFolder& folder)
{
    folder.Write("m/Mill.mcfg", kDocument);
    folder.Write("m/Mill/config.json", kConfiguration);
    folder.Write("m/Mill/parts/base.stl", kGoodAscii);
    folder.Write("m/Mill/parts/head.stl", BinaryStl(2, 2));
    folder.Write("m/table.stl", BinaryStl(1, 1, 0.5f, "solid but binary all the same"));
}

struct Expected {
    const char* subject; // a part of it
    const char* reason;  // a part of it
};

// A null change leaves the clean machine as written. An empty post means no post file is checked.
struct PreflightCase {
    const char* label;
    std::function<void(const PortableScratchFolder&)> change; // applied to a clean machine
    std::vector<Expected> problems;
    const char* post = ""; // relative to the scratch folder
    friend void PrintTo(const PreflightCase& c, std::ostream* os) { *os << c.label; }
};

class PreflightTest : public testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightTest, ReportsEachProblemOnceWithItsSubject)
{
    PortableScratchFolder folder;
    WriteCleanMachine(folder);
    if (GetParam().change) {
        GetParam().change(folder);
    }
    const std::string post = GetParam().post;
    // An empty post is passed as an empty path, which the clean cases show adds no problem.
    // Otherwise, the path is made absolute within the scratch folder.
    const MachineCheck check = CheckMachine(folder.Path("m/Mill.mcfg"), post.empty() ? L"" : folder.Path(post));
    EXPECT_TRUE(check.complete);
    std::string listed;
    for (const MachineProblem& problem : check.problems) {
        listed += "\n  " + DescribeProblem(problem);
    }
    // The count is asserted first so that indexing the expected list below stays in range.
    ASSERT_EQ(check.problems.size(), GetParam().problems.size()) << listed;
    // Below the listing bound, every problem found is also listed.
    EXPECT_EQ(check.problemsFound, check.problems.size());
    for (std::size_t i = 0; i < check.problems.size(); ++i) {
        // Problems are compared by position, so the order the check reports them in is part of
        // what is tested.
        EXPECT_NE(check.problems[i].subject.find(GetParam().problems[i].subject), std::string::npos) << listed;
        EXPECT_NE(check.problems[i].reason.find(GetParam().problems[i].reason), std::string::npos) << listed;
    }
}

void Remove(const PortableScratchFolder& folder, std::string_view relative)
{
    // make_preferred turns the relative path's forward slashes into the platform separator before
    // it is joined to the root.
    std::filesystem::remove(folder.Root() / std::filesystem::path(relative).make_preferred());
}

// A post is checked only when a case names one. "PostCannotBeRead" names a post without writing
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, PreflightTest,
    testing::Values(
        PreflightCase{"CleanMachine", nullptr, {}},
        PreflightCase{"CleanMachineWithPost",
                      [](const auto& f) { f.Write("posts/mill3x.pst", ""); },
                      {},
                      "posts/mill3x.pst"},
        PreflightCase{"DocumentMissing",
                      [](const auto& f) { Remove(f, "m/Mill.mcfg"); },
                      {{"Mill.mcfg", "the machine document cannot be read: "}}},
        PreflightCase{"DocumentEmpty",
                      [](const auto& f) { f.Write("m/Mill.mcfg", ""); },
                      {{"Mill.mcfg", "cannot be read: it is empty"}}},
        PreflightCase{"DocumentNotJson",
                      [](const auto& f) { f.Write("m/Mill.mcfg", "{\n  \"MachineDefinition\": {\n    \"Base\" 1 }\n}"); },
                      {{"Mill.mcfg", "not valid JSON at line 3, column 12"}}},
        // Columns count characters, not the bytes of their UTF-8 form.
        PreflightCase{"DocumentNotJsonAfterWideCharacters",
                      [](const auto& f) {
                          f.Write("m/Mill.mcfg", "{ \"MachineDefinition\": { \"J\xC3\xB8rn\xE6\x97\xA5\xE6\x9C\xAC\" 1 } }");
                      },
                      {{"Mill.mcfg", "not valid JSON at line 1, column 35"}}},
        PreflightCase{"DocumentWithoutDefinition",
                      [](const auto& f) { f.Write("m/Mill.mcfg", "{ \"Machine\": {} }"); },
                      {{"Mill.mcfg", "no \"MachineDefinition\" object"}}},
        PreflightCase{"ConfigurationMissing",
                      [](const auto& f) { Remove(f, "m/Mill/config.json"); },
                      // Without the merge, the base's file is not named at all.
                      {{"config.json", "no readable \"config.json\""}}},
        PreflightCase{"ConfigurationNotJson",
                      [](const auto& f) { f.Write("m/Mill/config.json", "{ \"UserConfiguration\": [ 1, ] }"); },
                      {{"config.json", "not valid JSON at line 1, column 29"}}},
        PreflightCase{"ConfigurationEmpty",
                      [](const auto& f) { f.Write("m/Mill/config.json", ""); },
                      {{"config.json", "cannot be read: it is empty"}}},
        PreflightCase{"GeometryInNeitherFolder",
                      [](const auto& f) { Remove(f, "m/Mill/parts/base.stl"); },
                      {{"\"parts\\base.stl\" of component BASE", "no such file in the machine folder"}}},
        PreflightCase{"GeometryBesideTheDocumentIsFound",
                      [](const auto& f) {
                          // With the file moved beside the document, the second place searched
                          // holds it, and no problem is reported.
                          Remove(f, "m/Mill/parts/base.stl");
                          f.Write("m/parts/base.stl", kGoodAscii);
                      },
                      {}},
        PreflightCase{"PathsLeavingTheMachine",
                      [](const auto& f) {
                          f.Write("outside.stl", kGoodAscii);
                          // Each of the three escaping paths is reported once, in document order,
                          // and none is read.
                          f.Write("m/Mill.mcfg", R"({ "MachineDefinition": {
                              "A": { "GUID": "A", "Geometry": { "Path": "..\\outside.stl" } },
                              "B": { "GUID": "B", "Geometry": { "Path": "C:\\Windows\\win.ini" } },
                              "C": { "GUID": "C", "Geometry": { "Path": "base.stl:stream" } } } })");
                      },
                      {{"\"..\\outside.stl\" of component A", "leads outside the machine"},
                       {"\"C:\\Windows\\win.ini\" of component B", "leads outside the machine"},
                       {"\"base.stl:stream\" of component C", "leads outside the machine"}}},
        PreflightCase{"DuplicateGuids",
                      [](const auto& f) {
                          // TWIN is counted three times, including the nested part. The two empty
                          // GUIDs repeat as well but raise no problem.
                          f.Write("m/Mill.mcfg", R"({ "MachineDefinition": {
                              "A": { "GUID": "TWIN", "Geometry": null },
                              "B": { "GUID": "TWIN", "Parts": [ { "GUID": "TWIN" }, { "GUID": "" }, { "GUID": "" } ] },
                              "C": { "GUID": "ONE" } } })");
                      },
                      {{"GUID TWIN", "3 components have this GUID; only the first receives geometry"}}},
        PreflightCase{"BinarySizeNotItsCount",
                      [](const auto& f) { f.Write("m/Mill/parts/head.stl", BinaryStl(3, 2)); },
                      {{"of component HEAD", "is not 84 + 50 x 3 = 234 bytes"}}},
        PreflightCase{"BinaryWithoutFacets",
                      [](const auto& f) { f.Write("m/Mill/parts/head.stl", BinaryStl(0, 0)); },
                      {{"of component HEAD", "binary STL without facets"}}},
        PreflightCase{"BinaryNotFinite",
                      [](const auto& f) {
                          // A NaN coordinate is reported against facet 1, so facets are counted
                          // from one.
                          f.Write("m/Mill/parts/head.stl", BinaryStl(2, 2, std::numeric_limits<float>::quiet_NaN()));
                      },
                      {{"of component HEAD", "facet 1 has a coordinate that is not a finite number"}}},
        PreflightCase{"AsciiNotReadable",
                      [](const auto& f) {
                          // The bad word sits on the fourth line of the file, which the reason
                          // quotes.
                          f.Write("m/Mill/parts/base.stl", "solid part\n  facet normal 0 0 1\n    outer loop\n"
                                                           "      vertex 0 0 zero\n");
                      },
                      {{"of component BASE", "not a readable ASCII STL (line 4: \"zero\" where a number belongs)"}}},
        PreflightCase{"AsciiCutShort",
                      [](const auto& f) { f.Write("m/Mill/parts/base.stl", "solid part\n" + AsciiStlFacet()); },
                      {{"of component BASE", "ends before \"endsolid\""}}},
        PreflightCase{"AsciiNotFinite",
                      [](const auto& f) {
                          // The infinite coordinate is in the second facet, and the reason gives
                          // both the facet number and the line where it was found.
                          f.Write("m/Mill/parts/base.stl",
                                  "solid part\n" + AsciiStlFacet() + AsciiStlFacet("inf") + "endsolid part\n");
                      },
                      {{"of component BASE", "facet 2 (line 11) has a coordinate that is not a finite number"}}},
        PreflightCase{"AsciiWithoutFacets",
                      [](const auto& f) { f.Write("m/Mill/parts/base.stl", "solid part\nendsolid part\n"); },
                      {{"of component BASE", "ASCII STL without facets"}}},
        PreflightCase{"GeometryEmpty",
                      [](const auto& f) { f.Write("m/Mill/parts/base.stl", ""); },
                      {{"of component BASE", "not a valid STL: it is empty"}}},
        PreflightCase{"NeitherStlKind",
                      [](const auto& f) { f.Write("m/Mill/parts/base.stl", "PK\x03\x04 a zip"); },
                      {{"of component BASE", "too short for a binary STL"}}},
        PreflightCase{"PostCannotBeRead", nullptr, {{"missing.pst", "the post file cannot be read: "}}, "missing.pst"},
        PreflightCase{"PostNamedLikeTheMachine",
                      [](const auto& f) { f.Write("posts/mill.torlasim", "x"); },
                      {{"mill.torlasim", "the name of one of the machine's own files"}},
                      "posts/mill.torlasim"},
        PreflightCase{"ManyProblemsInOrder",
                      [](const auto& f) {
                          // With the configuration gone, BASE's file is never named. The expected
                          // order puts HEAD's file before TABLE's even though TABLE comes first in
                          // the document, and the post comes last.
                          Remove(f, "m/Mill/config.json");
                          f.Write("m/Mill/parts/head.stl", "");
                          // "solid" alone starts like ASCII and then ends before "endsolid".
                          f.Write("m/table.stl", "solid");
                      },
                      {{"config.json", "no readable"},
                       {"\"parts/head.stl\" of component HEAD", "it is empty"},
                       {"\"table.stl\" of component TABLE", "ends before \"endsolid\""},
                       {"nothing.pst", "cannot be read"}},
                      "nothing.pst"}),
    [](const auto& info) { return std::string(info.param.label); });

// "No problems found" means the export goes: the check applies the export's
// own rules to the document, and says what the export would say.
struct DocumentRuleCase {
    const char* label;
    std::string document;
    bool exports;
    friend void PrintTo(const DocumentRuleCase& c, std::ostream* os) { *os << c.label; }
};

class CheckAndExportTest : public testing::TestWithParam<DocumentRuleCase> {};

TEST_P(CheckAndExportTest, TheCheckPassesExactlyWhatTheExportTakes)
{
    PortableScratchFolder folder;
    folder.Write("Mill.mcfg", GetParam().document);
    folder.Write("Mill/config.json", R"({ "UserConfiguration": { "Models": [] } })");
    // The check and the preparation read the same files, so their answers can be compared one to
    // one.
    const MachineCheck check = CheckMachine(folder.Path("Mill.mcfg"), L"");
    std::wstring guid = kSampleGuid;
    const Result<PreparedMachine> prepared = PrepareMachineExport(folder.Path("Mill.mcfg"), L"Don't change", &guid);
    EXPECT_EQ(prepared.Ok(), GetParam().exports) << prepared.Reason();
    // The check is clean exactly when preparation succeeds. When both fail, the single problem
    // must carry preparation's reason word for word and be marked as stopping the export.
    EXPECT_EQ(check.problems.empty(), prepared.Ok()) << (check.problems.empty() ? "" : DescribeProblem(check.problems[0]));
    if (!prepared.Ok() && !check.problems.empty()) {
        EXPECT_EQ(check.problems.size(), 1u);
        EXPECT_TRUE(check.problems[0].stopsExport);
        EXPECT_EQ(check.problems[0].reason, prepared.Reason());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckAndExportTest,
    testing::Values(
        DocumentRuleCase{"Clean", R"({ "MachineDefinition": { "Header": { "GUID": "" } } } // a note)", true},
        DocumentRuleCase{"HeaderNotAnObject", R"({ "MachineDefinition": { "Header": "Mill" } })", false},
        DocumentRuleCase{"TextNotUtf8", "{ \"MachineDefinition\": { \"Name\": \"Bj\xF8rn\" } }", false},
        DocumentRuleCase{"ZeroInMemberName", R"({ "MachineDefinition": { "Base": { "GUID\u0000": "B" } } })", false},
        DocumentRuleCase{"TrailingSlashStarSlashComment", R"({ "MachineDefinition": { "Header": {} } } /*/)", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Preflight, KeepsABoundedListAndCountsTheRest)
{
    PortableScratchFolder folder;
    std::string document = R"({ "MachineDefinition": { "Parts": [)";
    // kMostProblemsListed + 50 parts, each naming a missing file, so there is one problem per
    // part.
    for (std::size_t i = 0; i < kMostProblemsListed + 50; ++i) {
        document += (i == 0 ? "" : ",") + std::string(R"({ "Path": "missing)") + std::to_string(i) + R"(.stl" })";
    }
    folder.Write("Mill.mcfg", document + "] } }");
    folder.Write("Mill/config.json", "{}");
    const MachineCheck check = CheckMachine(folder.Path("Mill.mcfg"), L"");
    EXPECT_EQ(check.problems.size(), kMostProblemsListed);
    EXPECT_EQ(check.problemsFound, kMostProblemsListed + 50);
    // The export's list adds one summary entry after the bounded ones for the 50 that were counted
    // but not listed.
    const std::vector<MachineProblem> listed = CheckMachineForExport(folder.Path("Mill.mcfg"), L"");
    ASSERT_EQ(listed.size(), kMostProblemsListed + 1);
    EXPECT_EQ(DescribeProblem(listed.back()), "50 more problems like these");
}

TEST(Preflight, DeepNestingNeitherCrashesNorRecurses)
{
    PortableScratchFolder folder;
    // As deep as the reader takes, with the geometry at the bottom.
    const std::size_t depth = 900;
    folder.Write("Mill.mcfg", R"({ "MachineDefinition": { "Deep": )" + std::string(depth, '[') +
                                  R"({ "GUID": "DEEP", "Path": "deep.stl" })" + std::string(depth, ']') + "} }");
    folder.Write("Mill/config.json", "{}");
    const MachineCheck check = CheckMachine(folder.Path("Mill.mcfg"), L"");
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_TRUE(DescribeProblem(check.problems[0]).starts_with("\"deep.stl\" of component DEEP: no such file"))
        << DescribeProblem(check.problems[0]);
}

// The check reads in pieces: any split of the bytes gives the same answer.
TEST(StlFileCheck, AnswersTheSameForEverySplit)
{
    // Cases include upper-case keywords with CRLF and a second solid, an explicitly signed
    // exponent, a binary header starting with "solid", infinity and NaN, a solid name twice
    // kLongestWord long (accepted), and a number one character past kLongestWord (refused).
    const std::vector<std::pair<std::string, bool>> files = {
        {kGoodAscii, true},
        {"SOLID x\r\n" + AsciiStlFacet("+1.5e+000") + "ENDSOLID x\r\nsolid y\n" + AsciiStlFacet() + "endsolid", true},
        {BinaryStl(3, 3, -2.5f, "solid header"), true},
        {BinaryStl(3, 3, std::numeric_limits<float>::infinity()), false},
        {"solid x\n" + AsciiStlFacet("nan") + "endsolid x\n", false},
        {"solid " + std::string(2 * StlFileCheck::kLongestWord, 'x') + "\n" + AsciiStlFacet() + "endsolid", true},
        {"solid x\n" + std::string(StlFileCheck::kLongestWord + 1, '1') + "\nendsolid", false},
    };
    for (const auto& [content, valid] : files) {
        // The piece sizes are 1, 7, 83 and the whole file. 83 ends one byte before the 84-byte
        // binary header is complete, so the header and count are split across calls.
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{83}, content.size()}) {
            StlFileCheck check;
            // Begin gets the total size before any bytes. Feeding stops at the first false from
            // Begin or Consume, and Finish gives the verdict either way.
            bool reading = check.Begin(content.size());
            for (std::size_t at = 0; reading && at < content.size(); at += pieceSize) {
                const std::string_view piece = std::string_view(content).substr(at, pieceSize);
                reading = check.Consume(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
            }
            const std::optional<std::string> problem = check.Finish();
            EXPECT_EQ(!problem.has_value(), valid) << content.substr(0, 60) << " in pieces of " << pieceSize << ": "
                                                   << problem.value_or("valid");
        }
    }
}

} // namespace
