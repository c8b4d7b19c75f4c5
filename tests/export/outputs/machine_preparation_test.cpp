/*
 * Tests PrepareMachineExport. It reads a machine document (Name.mcfg) and the config.json in the
 * machine folder Name beside it. It merges user-assigned geometry into components with the same
 * GUID and sets the header's GUID and orientation. It then builds two signed payloads: the machine
 * payload holds the styled document text and each referenced geometry file that is found; the
 * configuration payload holds the text alone. The fixture writes both files and prepares them with
 * the defaults. MachineEntries and PreparedDocument open a result's machine payload and parse its
 * config.json back. CheckedExportTest first runs CheckMachine and passes its kept geometry bytes
 * in. A table at the end maps bad inputs to a failure kind and reason.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "files/whole_file.h"
#include "machine/json_document.h"
#include "machine/machine_preflight.h"
#include "outputs/machine_preparation.h"
#include "tests/export/export_test_support.h"

namespace {

// A machine in a folder of its own: the document Mill.mcfg and the machine
// folder Mill beside it.
class PreparationTest : public testing::Test {
protected:
    // Writes the document as Name.mcfg and the user configuration as Name/config.json beside it.
    void WriteMachine(std::string_view document, std::string_view configuration, std::string_view name = "Mill")
    {
        folder_.Write(std::string(name) + ".mcfg", document);
        folder_.Write(std::string(name) + "/config.json", configuration);
    }

    std::wstring DocumentPath(std::string_view name = "Mill") const
    {
        return folder_.Path(std::string(name) + ".mcfg");
    }

    // A null guid asks for no GUID to be written or read; the document's GUID stays as it is.
    Result<PreparedMachine> Prepare(const std::wstring& orientation = L"Don't change", std::wstring* guid = nullptr,
                            std::string_view name = "Mill")
    {
        return PrepareMachineExport(DocumentPath(name), orientation, guid);
    }

    // The machine payload's entries, checked on the way.
    std::map<std::string, std::string> MachineEntries(const Result<PreparedMachine>& prepared)
    {
        EXPECT_TRUE(prepared) << prepared.Reason();
        // A failed result gives an empty map, so a test goes on without dereferencing it.
        return prepared ? OpenSignedFile(prepared->machinePayload) : std::map<std::string, std::string>();
    }

    // The prepared document as the payload carries it.
    Json::Value PreparedDocument(const Result<PreparedMachine>& prepared)
    {
        // A missing config.json entry gives empty text; the parse then fails the expectation and
        // prints that text.
        const std::string text = MachineEntries(prepared)["config.json"];
        const std::optional<Json::Value> document = ParseJsonDocument(ToBytes(text));
        EXPECT_TRUE(document) << text;
        return document.value_or(Json::Value());
    }

    PortableScratchFolder folder_;
};

// A user configuration with an empty Models list, so nothing is merged.
constexpr char kNoModels[] = R"({ "UserConfiguration": { "Models": [] } })";

// The machine's folder is the document name without only its last extension: "Mill.5axis.mcfg"
// uses folder "Mill.5axis".
TEST_F(PreparationTest, MachineNameWithTwoDotsNamesItsFolder)
{
    WriteMachine(R"({ "MachineDefinition": { "Base": { "Geometry": { "Path": "base.stl" } } } })", kNoModels,
                 "Mill.5axis");
    folder_.Write("Mill.5axis/base.stl", "solid base");
    const Result<PreparedMachine> prepared = Prepare(L"Don't change", nullptr, "Mill.5axis");
    const auto entries = MachineEntries(prepared);
    EXPECT_EQ(entries.at("base.stl"), "solid base");
}

TEST_F(PreparationTest, BothPayloadsCarryTheSameDefinitionText)
{
    WriteMachine(R"({ "MachineDefinition": { "Base": { "Geometry": { "Path": "base.stl" } } } })", kNoModels);
    folder_.Write("Mill/base.stl", "solid base");
    const Result<PreparedMachine> prepared = Prepare();
    const auto machine = MachineEntries(prepared);
    ASSERT_TRUE(prepared);
    const auto configuration = OpenSignedFile(prepared->configurationPayload);
    ASSERT_EQ(configuration.size(), 1u);
    EXPECT_EQ(configuration.at("config.json"), machine.at("config.json"));
    // Two machine entries: config.json and base.stl.
    EXPECT_EQ(machine.size(), 2u);
}

// The text is JsonCpp's styled layout of the whole document, comments kept.
TEST_F(PreparationTest, DefinitionTextIsStyledWithCommentsKept)
{
    // Expected text: a three-space indent, members in byte order ("B" before "Header"), and the
    // comments kept with their values. The "kept" comment moves with Header. The GUID becomes NEW.
    WriteMachine("// machine of the test\n{\n  \"MachineDefinition\": { /* kept */ \"Header\": { \"GUID\": \"OLD\" },"
                 " \"B\": [1, 2.5, \"x\", true, null, {}] } // trailing\n}\n",
                 kNoModels);
    std::wstring guid = L"NEW";
    const auto entries = MachineEntries(Prepare(L"Don't change", &guid));
    EXPECT_EQ(entries.at("config.json"), "\n// machine of the test\n{\n   \"MachineDefinition\" : {\n"
                                         "      \"B\" : [ 1, 2.5, \"x\", true, null, {} ],\n"
                                         "      /* kept */\n      \"Header\" : {\n         \"GUID\" : \"NEW\"\n"
                                         "      }\n   } // trailing\n}\n");
}

TEST_F(PreparationTest, TextEndsAtTheFirstZeroByte)
{
    // 37 bytes: the 27-byte document, a zero byte, and 9 bytes that are not JSON; preparation
    // succeeds because parsing stops at the zero.
    WriteMachine(std::string("{ \"MachineDefinition\": {} }\0 not JSON", 37), kNoModels);
    EXPECT_TRUE(Prepare());
}

TEST_F(PreparationTest, MergesGeometryOfTheFirstComponentInSearchOrder)
{
    // Members are searched in byte order of their names ("B" before "a"), each
    // object before what it holds, array elements in order.
    WriteMachine(R"({ "MachineDefinition": {
        "a": { "GUID": "G1", "Geometry": "a-old", "inner": { "GUID": "G2", "Geometry": "inner-old" } },
        "B": [ { "GUID": { "not": "text" }, "Geometry": "odd-old" }, { "GUID": "G1", "Geometry": "b-old" } ],
        "c": { "GUID": "G3", "Geometry": "c-old" },
        "d": { "GUID": "G4", "Geometry": "d-old" } } })",
                 R"({ "UserConfiguration": { "Models": [
        { "GUID": "G1", "Geometry": { "Path": "one.stl" } },
        { "GUID": "G2", "Geometry": [ { "Path": "two.stl" } ] },
        { "GUID": "G3" },
        { "GUID": "nobody", "Geometry": "lost" },
        { "GUID": "", "Geometry": "lost" },
        { "GUID": { "object": 1 }, "Geometry": "lost" },
        7,
        { "Geometry": "lost" } ] } })");
    // Traced: "B" (byte 66) sorts before "a" (byte 97). In B, element 0's GUID is not text, so
    // element 1 is the first match for G1 and "a" keeps a-old. G2 matches only a.inner. G3's model
    // has no Geometry, so c's Geometry becomes null. G4 has no model. Models with unknown, empty
    // or non-text GUIDs, non-objects and models without a GUID change nothing.
    const Json::Value definition = PreparedDocument(Prepare())["MachineDefinition"];
    EXPECT_EQ(definition["B"][1]["Geometry"]["Path"].asString(), "one.stl");
    EXPECT_EQ(definition["a"]["Geometry"].asString(), "a-old");
    EXPECT_EQ(definition["a"]["inner"]["Geometry"][0]["Path"].asString(), "two.stl");
    EXPECT_TRUE(definition["c"].isMember("Geometry"));
    EXPECT_TRUE(definition["c"]["Geometry"].isNull());
    EXPECT_EQ(definition["d"]["Geometry"].asString(), "d-old");
    EXPECT_EQ(definition["B"][0]["Geometry"].asString(), "odd-old");
}

// User configurations that assign nothing change nothing and are no failure.
TEST_F(PreparationTest, ConfigurationWithoutModelsChangesNothing)
{
    // Roots that are not objects, a UserConfiguration that is not an object, and Models missing or
    // not an array all give success with "old" untouched.
    for (const char* configuration :
         {"{}", "null", "[1, 2]", "\"text\"", R"({ "UserConfiguration": "text" })", R"({ "UserConfiguration": {} })",
          R"({ "UserConfiguration": { "Models": { "GUID": "G1", "Geometry": "new" } } })"}) {
        WriteMachine(R"({ "MachineDefinition": { "a": { "GUID": "G1", "Geometry": "old" } } })", configuration);
        const Result<PreparedMachine> prepared = Prepare();
        ASSERT_TRUE(prepared) << configuration;
        EXPECT_EQ(PreparedDocument(prepared)["MachineDefinition"]["a"]["Geometry"].asString(), "old") << configuration;
    }
}

TEST_F(PreparationTest, GuidIsWrittenReadOrLeftAlone)
{
    WriteMachine(R"({ "MachineDefinition": { "Header": { "GUID": "DOC-GUID", "Orientation": "Lathe" } } })",
                 kNoModels);
    // A nonempty GUID is written into the header.
    std::wstring given = L"6F9619FF-8B86-D011-B42D-00C04FC964FF";
    EXPECT_EQ(PreparedDocument(Prepare(L"Don't change", &given))["MachineDefinition"]["Header"]["GUID"].asString(),
              "6F9619FF-8B86-D011-B42D-00C04FC964FF");

    // An empty GUID is filled from the document's header and left in the header as it was.
    std::wstring empty;
    EXPECT_EQ(PreparedDocument(Prepare(L"Don't change", &empty))["MachineDefinition"]["Header"]["GUID"].asString(),
              "DOC-GUID");
    EXPECT_EQ(empty, L"DOC-GUID");

    // A null pointer leaves the document's GUID alone.
    EXPECT_EQ(PreparedDocument(Prepare())["MachineDefinition"]["Header"]["GUID"].asString(), "DOC-GUID");
}

TEST_F(PreparationTest, OrientationIsSetOnlyByItsExactNames)
{
    WriteMachine(R"({ "MachineDefinition": { "Header": { "Orientation": "Lathe" } } })", kNoModels);
    // Only the exact names Vertical, Horizontal and Lathe set the orientation. Other case, a
    // trailing space or "Don't change" leave the document's Lathe.
    for (const auto& [given, written] : std::map<std::wstring, std::string>{{L"Vertical", "Vertical"},
                                                                            {L"Horizontal", "Horizontal"},
                                                                            {L"Lathe", "Lathe"},
                                                                            {L"vertical", "Lathe"},
                                                                            {L"Vertical ", "Lathe"},
                                                                            {L"Don't change", "Lathe"}}) {
        const Json::Value header = PreparedDocument(Prepare(given))["MachineDefinition"]["Header"];
        EXPECT_EQ(header["Orientation"].asString(), written);
    }
}

TEST_F(PreparationTest, MissingHeaderIsMadeWhenSomethingIsSet)
{
    WriteMachine(R"({ "MachineDefinition": { } })", kNoModels);
    std::wstring guid = L"G";
    const Json::Value header = PreparedDocument(Prepare(L"Horizontal", &guid))["MachineDefinition"]["Header"];
    EXPECT_EQ(header["GUID"].asString(), "G");
    EXPECT_EQ(header["Orientation"].asString(), "Horizontal");
    // The created header holds exactly the two members that were set.
    EXPECT_EQ(header.size(), 2u);
    // Asked for nothing, the header made on the way stays null in the text.
    const Json::Value untouched = PreparedDocument(Prepare())["MachineDefinition"];
    EXPECT_TRUE(untouched.isMember("Header"));
    EXPECT_TRUE(untouched["Header"].isNull());
}

TEST_F(PreparationTest, GeometryIsLookedUpInTheMachineFolderThenBesideTheDocument)
{
    // Components a to f cover, in order: a file in both places, a file only beside the document, a
    // missing file in an array, a path naming config.json, an empty file, and a path that is not
    // text.
    WriteMachine(R"({ "MachineDefinition": {
        "a": { "Geometry": { "Path": "parts\\base.stl" } },
        "b": { "Geometry": { "Path": "parts\\beside.stl" } },
        "c": { "Geometry": [ { "Path": "parts\\base.stl" }, { "Path": "missing.stl" } ] },
        "d": { "Geometry": { "Path": "config.json" } },
        "e": { "Geometry": { "Path": "empty.stl" } },
        "f": { "Geometry": { "Path": { "not": "text" } } } } })",
                 R"({ "UserConfiguration": { "Models": [] }, "note": "the user configuration itself" })");
    folder_.Write("Mill/parts/base.stl", "in the machine folder");
    folder_.Write("parts/base.stl", "beside the document");
    folder_.Write("parts/beside.stl", "only beside the document");
    folder_.Write("Mill/empty.stl", "");
    const Result<PreparedMachine> prepared = Prepare();
    const auto entries = MachineEntries(prepared);

    EXPECT_EQ(entries.at("parts\\base.stl"), "in the machine folder");
    EXPECT_EQ(entries.at("parts\\beside.stl"), "only beside the document");
    EXPECT_EQ(entries.at("empty.stl"), "");
    EXPECT_FALSE(entries.contains("missing.stl"));
    // The config.json entry is the prepared document, not the user configuration a path of that
    // name would find.
    EXPECT_EQ(entries.at("config.json").find("the user configuration itself"), std::string::npos);
    EXPECT_NE(entries.at("config.json").find("MachineDefinition"), std::string::npos);
    // Four entries: parts\base.stl, parts\beside.stl, empty.stl and config.json; missing.stl is
    // skipped, not a failure.
    EXPECT_EQ(entries.size(), 4u); // each file once, whatever refers to it twice
}

// Windows knows one file by all these names; the payload holds it once, under
// the first, so that it unpacks.
TEST_F(PreparationTest, OneFileNamedFourWaysIsStoredOnce)
{
    WriteMachine(R"({ "MachineDefinition": {
        "A": { "GUID": "A", "Geometry": { "Path": ".\\parts\\a.stl" } },
        "B": { "GUID": "B", "Geometry": [ { "Path": "parts/a.stl" }, { "Path": "parts\\a.stl" } ] },
        "C": { "GUID": "C", "Geometry": { "Path": "PARTS\\A.STL" } },
        "D": { "GUID": "D", "Geometry": { "Path": "./CONFIG.JSON" } } } })",
                 kNoModels);
    folder_.Write("Mill/parts/a.stl", "solid a");
    const auto entries = MachineEntries(Prepare());
    // Two entries: the geometry, stored without the leading ".\", and config.json. "./CONFIG.JSON"
    // names the document's own entry and adds nothing.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("parts\\a.stl"), "solid a");
    EXPECT_TRUE(entries.contains("config.json"));
}

// A checked export reads each geometry file once: the check's bytes are the
// export's, and a file changed since the check stops the export.
class CheckedExportTest : public PreparationTest {
protected:
    void SetUp() override
    {
        WriteMachine(R"({ "MachineDefinition": { "Base": { "GUID": "B", "Geometry": { "Path": "base.stl" } } } })",
                     kNoModels);
        folder_.Write("Mill/base.stl", kChecked);
        check_ = CheckMachine(DocumentPath(), L"", CheckUse::kBeforeExport);
        // The problem is streamed only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(check_.problems.empty()) << DescribeProblem(check_.problems.front());
    }

    std::filesystem::path Geometry() const { return folder_.Root() / "Mill" / "base.stl"; }

    Result<PreparedMachine> ExportAfterCheck()
    {
        // No progress callback, and the geometry bytes the check kept.
        return PrepareMachineExport(DocumentPath(), L"Don't change", nullptr, {}, &check_.geometry);
    }

    static constexpr char kChecked[] = "solid checked\n  facet normal 0 0 1\n outer loop\n vertex 0 0 0\n"
                                       " vertex 1 0 0\n vertex 0 1 0\n endloop\n endfacet\nendsolid\n";
    MachineCheck check_;
};

TEST_F(CheckedExportTest, TheExportStoresTheBytesTheCheckRead)
{
    // Other bytes of the same size with the time stamp put back: the file
    // looks as checked, and only a second read would see the difference. (A
    // time in whole seconds survives every clock the file system library uses.)
    const auto stamp = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(Geometry())) -
                       std::chrono::hours(1);
    std::filesystem::last_write_time(Geometry(), stamp);
    check_ = CheckMachine(DocumentPath(), L"", CheckUse::kBeforeExport);
    EXPECT_EQ(check_.geometry.BytesKept(), std::string_view(kChecked).size());
    folder_.Write("Mill/base.stl", std::string(std::string_view(kChecked).size(), 'x'));
    std::filesystem::last_write_time(Geometry(), stamp);
    // The export stores the checked text, not the x bytes now on disk.
    EXPECT_EQ(MachineEntries(ExportAfterCheck()).at("base.stl"), kChecked);
}

TEST_F(CheckedExportTest, AFileChangedAfterTheCheckStopsTheExport)
{
    // The new text is longer than the checked one, so the export sees the change and refuses it.
    folder_.Write("Mill/base.stl", "solid changed, and longer than before ...................................");
    const Result<PreparedMachine> prepared = ExportAfterCheck();
    EXPECT_EQ(prepared.Kind(), FailureKind::kUnreadableFile);
    EXPECT_NE(prepared.Reason().find("changed after the machine was checked"), std::string::npos) << prepared.Reason();
    EXPECT_NE(prepared.Reason().find("base.stl"), std::string::npos) << prepared.Reason();
}

// The bytes the check kept go into the archive in the pieces a file is read
// in: the progress rises a piece at a time from the start, and a cancel is
// heard within a piece, not after the whole file.
TEST_F(CheckedExportTest, KeptBytesGoInPiecesThatACancelStops)
{
    // A binary STL: an 80-byte header, a 4-byte facet count at offset 80, and 50 bytes per facet
    // (12 floats plus 2 attribute bytes). That gives 84 + 70000 × 50 = 3,500,084 bytes, more than
    // two file pieces.
    constexpr std::uint32_t kFacets = 70000; // 3.5 MB
    std::string stl(84 + std::size_t{kFacets} * 50, '\0');
    std::memcpy(stl.data() + 80, &kFacets, 4);
    for (std::uint32_t i = 0; i < kFacets; ++i) {
        const float offset = static_cast<float>(i);
        // Normal (0,0,1) and a unit triangle shifted i along x, so each facet differs.
        const float facet[12] = {0, 0, 1, offset, 0, 0, offset + 1, 0, 0, offset, 1, 0};
        std::memcpy(stl.data() + 84 + std::size_t{i} * 50, facet, sizeof(facet));
    }
    folder_.Write("Mill/base.stl", stl);
    check_ = CheckMachine(DocumentPath(), L"", CheckUse::kBeforeExport);
    ASSERT_EQ(check_.geometry.BytesKept(), stl.size());
    std::vector<std::uint64_t> compressing;
    const Result<PreparedMachine> prepared = PrepareMachineExport(
        DocumentPath(), L"Don't change", nullptr,
        [&](ExportStep step, std::uint64_t done, std::uint64_t) {
            if (step == ExportStep::kCompressingMachine) {
                compressing.push_back(done);
            }
            // Returns true until a third compressing report is recorded, then false, so the cancel
            // lands after two pieces: 0, one piece and two pieces done.
            return compressing.size() < 3;
        },
        &check_.geometry);
    EXPECT_EQ(prepared.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(compressing, (std::vector<std::uint64_t>{0, kFilePieceSize, 2 * kFilePieceSize}));
}

#ifndef _WIN32
// A file there but unreadable (here a link to itself; under Windows a file
// another program holds, see the Windows tests) fails the export with the
// system's reason and the path, whether it was so at the check or became so after.
TEST_F(CheckedExportTest, AFileThatCannotBeReadStopsTheExport)
{
    // A link to itself cannot be opened. The checked export found the file readable at the check,
    // and Prepare has no check at all; both must fail the same way.
    std::filesystem::remove(Geometry());
    std::filesystem::create_symlink("base.stl", Geometry());
    for (const Result<PreparedMachine>& prepared : {ExportAfterCheck(), Prepare()}) {
        EXPECT_EQ(prepared.Kind(), FailureKind::kUnreadableFile);
        EXPECT_NE(prepared.Reason().find("cannot read the geometry file \""), std::string::npos) << prepared.Reason();
        EXPECT_NE(prepared.Reason().find("base.stl\": Too many levels of symbolic links"), std::string::npos)
            << prepared.Reason();
    }
    // A fresh check reports the unreadable file as its one problem, and that problem stops the
    // export.
    const MachineCheck check = CheckMachine(DocumentPath(), L"");
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_TRUE(check.problems[0].stopsExport);
    EXPECT_NE(check.problems[0].reason.find("cannot be read (Too many levels of symbolic links"), std::string::npos)
        << check.problems[0].reason;
}
#endif

TEST_F(PreparationTest, CancelledWhenProgressSaysStop)
{
    WriteMachine(R"({ "MachineDefinition": { "Base": { "Geometry": { "Path": "base.stl" } } } })", kNoModels);
    folder_.Write("Mill/base.stl", "solid base");
    const Result<PreparedMachine> prepared =
        PrepareMachineExport(DocumentPath(), L"Don't change", nullptr,
                             [](ExportStep, std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(prepared.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(prepared.Reason(), kExportCancelled);
}

// Reading the geometry is the first long step: a stop asked for there must not
// wait for the compression to begin.
TEST_F(PreparationTest, GeometryReadingReportsEachFileAndCanBeCancelled)
{
    // Each component here gives its Path directly, with no Geometry object, and both files are
    // still read.
    WriteMachine(R"({ "MachineDefinition": { "A": { "Path": "a.stl" }, "B": { "Path": "b.stl" } } })", kNoModels);
    folder_.Write("Mill/a.stl", "solid a");
    folder_.Write("Mill/b.stl", "solid b");
    std::vector<std::uint64_t> reading;
    const Result<PreparedMachine> finished = PrepareMachineExport(
        DocumentPath(), L"Don't change", nullptr, [&](ExportStep step, std::uint64_t done, std::uint64_t total) {
            if (ExportStepText(step) == "reading geometry") {
                EXPECT_EQ(total, 2u);
                reading.push_back(done);
            }
            return true;
        });
    ASSERT_TRUE(finished) << finished.Reason();
    // Reading reports 0, 1 and 2 done of 2 files: once before the first file and once after each.
    EXPECT_EQ(reading, (std::vector<std::uint64_t>{0, 1, 2}));

    int calls = 0;
    const Result<PreparedMachine> stopped = PrepareMachineExport(
        DocumentPath(), L"Don't change", nullptr,
        [&](ExportStep step, std::uint64_t, std::uint64_t) { return !(ExportStepText(step) == "reading geometry" && ++calls == 2); });
    EXPECT_EQ(stopped.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(calls, 2);
}

struct FailureCase {
    const char* label;
    // "-" means the file is not written at all.
    std::string document;      // "-" for none
    std::string configuration; // "-" for none
    FailureKind kind;
    const char* reason; // a part of it

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
};

class PreparationFailureTest : public PreparationTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PreparationFailureTest, FailsCleanly)
{
    if (GetParam().document != "-") {
        folder_.Write("Mill.mcfg", GetParam().document);
    }
    if (GetParam().configuration != "-") {
        folder_.Write("Mill/config.json", GetParam().configuration);
    }
    std::wstring guid;
    // Asks for an orientation and a GUID to read, so each failure happens with work still to do.
    const Result<PreparedMachine> prepared = Prepare(L"Vertical", &guid);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(prepared.Kind(), GetParam().kind) << prepared.Reason();
    EXPECT_NE(prepared.Reason().find(GetParam().reason), std::string::npos) << prepared.Reason();
}

// A valid document with a GUID in its header, so the configuration cases fail only on their
// configuration.
const std::string kDefinition = R"({ "MachineDefinition": { "Header": { "GUID": "G" } } })";

// DocumentNotJson's text is 23 characters long, so the error is at column 24, just past its end.
// NestedTooDeep opens 5000 arrays, deeper than the parser allows, and counts as a syntax failure.
INSTANTIATE_TEST_SUITE_P(
    Table, PreparationFailureTest,
    testing::Values(
        FailureCase{"NoDocument", "-", kNoModels, FailureKind::kUnreadableFile,
                    "cannot read the machine document \""},
        FailureCase{"EmptyDocument", "", kNoModels, FailureKind::kUnreadableFile, "Mill.mcfg\": it is empty"},
        FailureCase{"DocumentNotJson", "{ \"MachineDefinition\": ", kNoModels, FailureKind::kJsonSyntax,
                    "Mill.mcfg\" is not valid JSON at line 1, column 24"},
        FailureCase{"DocumentRootIsArray", "[ { \"MachineDefinition\": {} } ]", kNoModels,
                    FailureKind::kInvalidMachine, "no \"MachineDefinition\" object"},
        FailureCase{"DocumentRootIsNull", "null", kNoModels, FailureKind::kInvalidMachine,
                    "no \"MachineDefinition\" object"},
        FailureCase{"NoDefinition", "{ \"Other\": {} }", kNoModels, FailureKind::kInvalidMachine,
                    "no \"MachineDefinition\" object"},
        FailureCase{"DefinitionIsNull", "{ \"MachineDefinition\": null }", kNoModels,
                    FailureKind::kInvalidMachine, "no \"MachineDefinition\" object"},
        FailureCase{"DefinitionIsArray", "{ \"MachineDefinition\": [ {} ] }", kNoModels,
                    FailureKind::kInvalidMachine, "no \"MachineDefinition\" object"},
        FailureCase{"DefinitionIsText", "{ \"MachineDefinition\": \"x\" }", kNoModels,
                    FailureKind::kInvalidMachine, "no \"MachineDefinition\" object"},
        FailureCase{"HeaderIsText", "{ \"MachineDefinition\": { \"Header\": \"x\" } }", kNoModels,
                    FailureKind::kInvalidMachine, "\"Header\" is not an object"},
        FailureCase{"HeaderIsArray", "{ \"MachineDefinition\": { \"Header\": [] } }", kNoModels,
                    FailureKind::kInvalidMachine, "\"Header\" is not an object"},
        FailureCase{"GuidToReadIsObject", "{ \"MachineDefinition\": { \"Header\": { \"GUID\": {} } } }", kNoModels,
                    FailureKind::kInvalidMachine, "\"GUID\" is not text"},
        FailureCase{"NestedTooDeep", "{ \"MachineDefinition\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
                    kNoModels, FailureKind::kJsonSyntax, "is not valid JSON: it nests deeper"},
        FailureCase{"NoConfiguration", kDefinition, "-", FailureKind::kMissingConfiguration,
                    "config.json\", which the export needs: "},
        FailureCase{"EmptyConfiguration", kDefinition, "", FailureKind::kUnreadableFile,
                    "config.json\": it is empty"},
        FailureCase{"ConfigurationNotJson", kDefinition, "{\n  \"UserConfiguration\": ",
                    FailureKind::kJsonSyntax, "the user configuration \""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
