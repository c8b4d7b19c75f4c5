// assign-geometry: what the user does in the editor after a geometry request.
// The export later reads exactly these files and config.json.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "tests/editor/scripted_editor_fixture.h"

namespace fs = std::filesystem;

namespace {

// Component GUIDs used only as distinct keys in config.json and the script lines.
constexpr char kFixtureGuid[] = "98D535BF-08F5-4438-BF8B-3A691CF48618";
constexpr char kStockGuid[] = "DB2CC893-C744-4A03-B5FE-9C636D8C0FC5";
constexpr char kSpindleGuid[] = "225CD492-163B-4F65-AAEB-D715C45222C4";

// Records a test failure with the parser's errors and the text when parsing fails, and returns
// whatever root holds.
Json::Value ParseJson(const std::string& text)
{
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors << "\n" << text;
    return root;
}

// Builds the Geometry array as config.json stores it: one object per file with Path and Colour, in
// the given order.
Json::Value Geometry(std::initializer_list<std::pair<const char*, const char*>> files)
{
    Json::Value geometry(Json::arrayValue);
    for (const auto& [path, colour] : files) {
        Json::Value item;
        item["Path"] = path;
        item["Colour"] = colour;
        geometry.append(item);
    }
    return geometry;
}

Json::Value Model(const char* guid, const Json::Value& geometry)
{
    Json::Value model;
    model["GUID"] = guid;
    model["Geometry"] = geometry;
    return model;
}

// Sorted so comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> FileNamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(Utf8Path(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class GeometryAssignmentTest : public ScriptedEditorTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; then the work folder is created so HostFile can write
        // into it.
        ScriptedEditorTest::SetUp();
        fs::create_directories(workFolder_);
    }

    // A file the host wrote (or the user picked), as the answer names it.
    std::string HostFile(const std::wstring& name, const std::string& bytes, const fs::path& folder = {})
    {
        // An empty folder means the work folder. Parent folders are created so files can go
        // anywhere under the scratch area.
        const fs::path path = (folder.empty() ? workFolder_ : folder) / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path, bytes);
        return Utf8Path(path);
    }

    static std::string AssignLine(const fs::path& document, const char* guid)
    {
        // One script line: the command, the document path in UTF-8 and the component GUID,
        // separated by tabs and ended by a newline.
        return "assign-geometry\t" + Utf8Path(document) + "\t" + guid + "\n";
    }

    // A folder name with a space, so every answered path contains one.
    fs::path workFolder_ = ScratchPath(L"Rigsmith 2");
};

TEST_F(GeometryAssignmentTest, CopiesTheAnsweredFilesAndRecordsTheModel)
{
    // A dot in the machine name: only the extension is cut off for the folder.
    const fs::path document = ScratchPath(L"Shop Mill.v2.mcfg");
    const fs::path machineFolder = ScratchPath(L"Shop Mill.v2");
    WriteBytes(document, "{ \"MachineDefinition\" : {} }");
    // Entries are path@colour, separated by ';'. The empty entry between ";;" is skipped. The
    // third file, from another folder, has no colour and gets 0x808080 in config.json, as expected
    // below.
    const std::string answer = HostFile(L"Level 1.stl", "level bytes") + "@0x00ff00;" +
                               HostFile(L"Selection.stl", "selection bytes") + "@0x0000FF;;" +
                               HostFile(L"Schraubstock \u00e4.stl", "vise bytes", ScratchPath(L"picked parts"));
    // The geometry request made by the script is answered with this text.
    g_geometryBehaviour = Answer(answer);

    // Request first, then assign, then close: the assignment takes the files from that answer.
    const auto records = RunScript("request-geometry\n" + AssignLine(document, kFixtureGuid) + "close\n");

    const auto assignment = RecordOf(records, "AssignGeometry");
    EXPECT_EQ(assignment.Field("result"), "ok") << assignment.Field("message").value_or("");
    EXPECT_EQ(assignment.Field("machine"), Utf8Path(document));
    EXPECT_EQ(assignment.Field("component"), kFixtureGuid);
    // Files are listed by name only, in answer order; the non-ASCII letter appears as its UTF-8
    // bytes C3 A4.
    EXPECT_EQ(assignment.Field("files"), "Level 1.stl;Selection.stl;Schraubstock \xC3\xA4.stl");

    EXPECT_EQ(ReadBytes(machineFolder / L"Level 1.stl"), "level bytes");
    EXPECT_EQ(ReadBytes(machineFolder / L"Selection.stl"), "selection bytes");
    EXPECT_EQ(ReadBytes(machineFolder / L"Schraubstock \u00e4.stl"), "vise bytes");

    Json::Value expected;
    expected["UserConfiguration"]["Models"].append(
        Model(kFixtureGuid, Geometry({{"Level 1.stl", "0x00ff00"},
                                      {"Selection.stl", "0x0000FF"},
                                      {"Schraubstock \xC3\xA4.stl", "0x808080"}})));
    // Compared as parsed values, so layout and key order in the written file do not matter.
    EXPECT_EQ(ParseJson(ReadBytes(machineFolder / L"config.json")), expected);
}

TEST_F(GeometryAssignmentTest, ReassignmentReplacesTheModelAndNeverOverwritesAnotherComponentsFile)
{
    const fs::path document = ScratchPath(L"Mill.mcfg");
    const fs::path machineFolder = ScratchPath(L"Mill");
    fs::create_directories(machineFolder);
    WriteBytes(machineFolder / L"Level 1.stl", "stock bytes");
    // A comment line, a stock model already owning Level 1.stl, two fixture models (one with null
    // geometry), a non-object entry and extra keys. The editor must read all of these.
    WriteBytes(machineFolder / L"config.json", std::string(R"(// kept by the editor
{
   "UserConfiguration" : {
      "Models" : [
         { "GUID" : ")") + kStockGuid + R"(", "Geometry" : [ { "Path" : "Level 1.stl", "Colour" : "0x111111" } ] },
         { "GUID" : ")" + kFixtureGuid + R"(", "Geometry" : [ { "Path" : "old.stl", "Colour" : "0x222222" } ] },
         { "GUID" : ")" + kFixtureGuid + R"(", "Geometry" : null },
         "not a model"
      ],
      "Units" : "mm"
   },
   "Version" : 3
})");
    g_geometryBehaviour = Answer(HostFile(L"Level 1.stl", "fixture bytes") + "@0x00ff00");

    const auto records = RunScript("request-geometry\n" + AssignLine(document, kFixtureGuid) +
                                   AssignLine(document, kSpindleGuid) + "close\n");

    // The stock component's file keeps its bytes. The fixture's file with the same name gets "
    // (2)" before the extension.
    EXPECT_EQ(ReadBytes(machineFolder / L"Level 1.stl"), "stock bytes");
    EXPECT_EQ(ReadBytes(machineFolder / L"Level 1 (2).stl"), "fixture bytes");
    // The second assignment finds the same bytes under the new name and takes them.
    EXPECT_EQ(FileNamesIn(machineFolder), (std::vector<std::string>{"Level 1 (2).stl", "Level 1.stl", "config.json"}));

    const Json::Value configuration = ParseJson(ReadBytes(machineFolder / L"config.json"));
    // Both earlier fixture entries become one with the new geometry, in the first one's place. The
    // non-object entry stays, and the spindle model is appended last.
    Json::Value models(Json::arrayValue);
    models.append(Model(kStockGuid, Geometry({{"Level 1.stl", "0x111111"}})));
    models.append(Model(kFixtureGuid, Geometry({{"Level 1 (2).stl", "0x00ff00"}})));
    models.append("not a model");
    models.append(Model(kSpindleGuid, Geometry({{"Level 1 (2).stl", "0x00ff00"}})));
    EXPECT_EQ(configuration["UserConfiguration"]["Models"], models);
    // Keys outside Models keep their values.
    EXPECT_EQ(configuration["UserConfiguration"]["Units"], "mm");
    EXPECT_EQ(configuration["Version"], 3);
    // One geometry request serves both assignments that follow it.
    EXPECT_EQ(EventsOf(records), (std::vector<std::string>{"SetCreateSTLFunc", "SetExportFunc",
                                                           "SetPreconfiguredMachineDirectory", "RunFramewright",
                                                           "GeometryCallback", "AssignGeometry", "AssignGeometry",
                                                           "RunFramewrightReturns"}));
}

// How the geometry request is answered in each refused case.
enum class AnswerKind { ExistingFile, MissingFile, ExistingAndMissingFile, Empty, Unterminated };

struct RefusedAssignment {
    const char* name;
    const char* configuration; // null: the machine folder holds no config.json
    AnswerKind answer;
    // Text the failure message must contain.
    const char* message;
};

TEST_F(GeometryAssignmentTest, ARefusedAssignmentLeavesTheMachineFolderAsItWas)
{
    const char* validConfiguration = R"({ "UserConfiguration" : { "Models" : [] } })";
    const std::vector<RefusedAssignment> cases{
        {"answered file missing", validConfiguration, AnswerKind::MissingFile, "cannot read"},
        {"one of two answered files missing", validConfiguration, AnswerKind::ExistingAndMissingFile, "cannot read"},
        {"empty answer", validConfiguration, AnswerKind::Empty, "names no file"},
        {"unterminated answer", nullptr, AnswerKind::Unterminated, "names no file"},
        {"config.json not JSON", "{ \"UserConfiguration\" : ", AnswerKind::ExistingFile, "not a JSON object"},
        {"Models not an array", R"({ "UserConfiguration" : { "Models" : {} } })", AnswerKind::ExistingFile,
         "not an array"},
        {"UserConfiguration not an object", R"({ "UserConfiguration" : [] })", AnswerKind::ExistingFile,
         "not an object"},
    };
    const std::string existing = HostFile(L"Level 1.stl", "level bytes") + "@0x00ff00";
    const std::string missing = Utf8Path(workFolder_ / L"gone.stl");
    int number = 0;
    for (const RefusedAssignment& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so each case reads only its own call log.
        fs::remove(logPath_);
        // A new machine folder per case, so one case's files cannot affect the next.
        const std::wstring machine = L"Machine " + std::to_wstring(++number);
        const fs::path machineFolder = ScratchPath(machine);
        fs::create_directories(machineFolder);
        if (c.configuration != nullptr) {
            WriteBytes(machineFolder / L"config.json", c.configuration);
        }
        switch (c.answer) {
        case AnswerKind::ExistingFile: g_geometryBehaviour = Answer(existing); break;
        case AnswerKind::MissingFile: g_geometryBehaviour = Answer(missing); break;
        case AnswerKind::ExistingAndMissingFile: g_geometryBehaviour = Answer(existing + ";" + missing); break;
        case AnswerKind::Empty: g_geometryBehaviour = Answer(""); break;
        // Writes nothing into the answer, which the editor must refuse as naming no file.
        case AnswerKind::Unterminated: g_geometryBehaviour = [](char*) {}; break;
        }

        const auto records =
            RunScript("request-geometry\n" + AssignLine(ScratchPath(machine + L".mcfg"), kFixtureGuid) + "close\n");

        const auto assignment = RecordOf(records, "AssignGeometry");
        EXPECT_EQ(assignment.Field("result"), "failed");
        EXPECT_NE(assignment.Field("message").value_or("").find(c.message), std::string::npos)
            << assignment.Field("message").value_or("<none>");
        // A refused assignment writes no files field at all.
        EXPECT_EQ(assignment.Field("files"), std::nullopt);
        // Either the original config.json alone, byte for byte, or an empty folder: a refusal
        // copies and writes nothing.
        if (c.configuration != nullptr) {
            EXPECT_EQ(FileNamesIn(machineFolder), std::vector<std::string>{"config.json"});
            EXPECT_EQ(ReadBytes(machineFolder / L"config.json"), c.configuration);
        } else {
            EXPECT_TRUE(fs::is_empty(machineFolder));
        }
        // The run still ends on the script's close, so a refusal does not stop the editor.
        EXPECT_EQ(RecordOf(records, "RunFramewrightReturns").Field("reason"), "close");
    }
}

} // namespace
