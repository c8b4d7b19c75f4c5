// Machine documents as people really have them: hand-edited, copied between
// machine builders, received from others. None may make the export deliver a
// different machine, read a file from outside the machine, crash, or work
// without bound.
#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <string>

#include "machine/definition_text.h"
#include "machine/geometry_path_rule.h"
#include "machine/json_document.h"
#include "machine/user_configuration.h"
#include "outputs/machine_preparation.h"
#include "tests/export/export_test_support.h"

namespace {

// An empty model list, so no user geometry is merged and each test sees only what its own document
// does.
constexpr char kNoModels[] = R"({ "UserConfiguration": { "Models": [] } })";

// Writes a machine as Machines/Mill.mcfg with its configuration at Machines/Mill/config.json, the
// folder named after the document's stem, then runs the export preparation on it.
class HostileMachineTest : public testing::Test {
protected:
    void WriteMachine(std::string_view document, std::string_view configuration)
    {
        folder_.Write("Machines/Mill.mcfg", document);
        folder_.Write("Machines/Mill/config.json", configuration);
    }

    // Runs the whole preparation. Each test then looks at either the failure reason or the signed
    // payload.
    Result<PreparedMachine> Prepare() { return PrepareMachineExport(folder_.Path("Machines/Mill.mcfg"), L"Don't change"); }

    // An unparsable text records a test failure but returns a null value instead of aborting, so
    // the caller's comparison still runs and prints the text.
    static Json::Value Parse(std::string_view text)
    {
        std::optional<Json::Value> document = ParseJsonDocument(ToBytes(text));
        EXPECT_TRUE(document) << text;
        return document.value_or(Json::Value());
    }

    PortableScratchFolder folder_;
};

// A comment after a value that ends in a blank once made the styled layout
// write the next token into the comment.
struct CommentCase {
    const char* label;
    std::string document;
};

class CommentTest : public HostileMachineTest, public testing::WithParamInterface<CommentCase> {};

// The styled text from the payload is parsed back and compared with the document as parsed. A
// comment that swallowed the next token would drop or alter a member, and the comparison would
// fail.
TEST_P(CommentTest, DefinitionTextReadsBackAsTheDocument)
{
    WriteMachine(GetParam().document, kNoModels);
    const Result<PreparedMachine> prepared = Prepare();
    ASSERT_TRUE(prepared.Ok()) << prepared.Reason();
    const std::string text = OpenSignedFile(prepared->machinePayload).at("config.json");
    Json::Value readBack = Parse(text);
    // The preparation makes a missing header (null until something is set in it).
    if (readBack["MachineDefinition"]["Header"].isNull()) {
        readBack["MachineDefinition"].removeMember("Header");
    }
    EXPECT_EQ(readBack, Parse(GetParam().document)) << text;
}

// Each document puts a line comment after a value and a blank. The comment ends before a member, a
// closing brace, an array element or the document's end, or it is followed by carriage returns or
// a block comment that spans lines.
INSTANTIATE_TEST_SUITE_P(
    Table, CommentTest,
    testing::Values(
        CommentCase{"MemberAfterBlank", "{ \"MachineDefinition\": { \"Header\": { \"GUID\": \"G\" }, // header note \n"
                                        "\"Z\": 1 } }"},
        CommentCase{"BraceAfterBlank", "{ \"MachineDefinition\": { \"a\": 1 // note  \n } }"},
        CommentCase{"ElementAfterBlank", "{ \"MachineDefinition\": { \"a\": [ 1, // one \n 2 // two \n ] } }"},
        CommentCase{"CarriageReturns", "{ \"MachineDefinition\": { \"a\": 1, // cr \r \"b\": 2 /* c */ \r\n } }"},
        CommentCase{"BlockCommentWithLines", "{ \"MachineDefinition\": { /* one\n/ two \n*/ \"a\": 1 } } // end "},
        CommentCase{"OnlySlashes", "{ \"MachineDefinition\": { \"a\": {} // \n, \"b\": null } }"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostileMachineTest, CommentWithTrailingBlankLosesOnlyTheBlank)
{
    // The exact text shows what survives. The comment keeps its words but loses the blank before
    // its newline, and the layout indents three spaces per level with " : " between name and
    // value.
    WriteMachine("{ \"MachineDefinition\": { \"Header\": {}, \"a\": 1, // note \n \"b\": 2 } }", kNoModels);
    const Result<PreparedMachine> prepared = Prepare();
    ASSERT_TRUE(prepared.Ok()) << prepared.Reason();
    EXPECT_EQ(OpenSignedFile(prepared->machinePayload).at("config.json"),
              "{\n   \"MachineDefinition\" : {\n      \"Header\" : {},\n      \"a\" : 1, // note\n      \"b\" : 2\n   }\n}\n");
}

// A path that would leave the machine is never read and never stored, even
// when a file is there.
TEST_F(HostileMachineTest, GeometryFromOutsideTheMachineIsNotInThePayload)
{
    // The secret lies one level above the machine folder, so a single ".." step from the machine
    // would reach it.
    folder_.Write("secret.txt", "the user's secret");
    folder_.Write("Machines/Mill/inside.stl", "solid inside");
    folder_.Write("Machines/Mill/parts/x.stl", "solid x");
    const std::string absolute = folder_.Root().generic_string() + "/secret.txt";
    // The list holds parent steps with either separator, absolute, drive-relative, UNC and rooted
    // paths, an alternate stream, device names bare and under a folder, an empty path and a bare
    // folder. "./inside.stl" is inside, but it names the same entry as "inside.stl", so it adds no
    // entry.
    const std::vector<std::string> escaping = {
        "../secret.txt",       "..\\secret.txt",  "parts/../../../secret.txt", "..\\..\\secret.txt",
        absolute,              "/etc/passwd",     "C:\\Windows\\win.ini",      "C:secret.txt",
        "\\\\server\\share\\x", "inside.stl:hidden", "NUL",                  "parts\\COM1.stl",
        "./inside.stl",        "",                "parts\\"};
    Json::Value document;
    Json::Value& geometry = document["MachineDefinition"]["Base"]["Geometry"];
    // The one path that stays inside comes first, and every escaping path follows it in the same
    // Geometry array.
    geometry.append(Json::Value())["Path"] = "inside.stl";
    for (const std::string& path : escaping) {
        geometry.append(Json::Value())["Path"] = path;
    }
    WriteMachine(Json::FastWriter().write(document), kNoModels);
    const Result<PreparedMachine> prepared = Prepare();
    ASSERT_TRUE(prepared.Ok()) << prepared.Reason();
    const auto entries = OpenSignedFile(prepared->machinePayload);
    // Exactly two entries are expected, the one geometry file and the definition. Reading any
    // escaping path would add a third entry or bring the secret's text into config.json.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("inside.stl"), "solid inside");
    EXPECT_TRUE(entries.contains("config.json"));
    EXPECT_EQ(entries.at("config.json").find("the user's secret"), std::string::npos);
}

struct PathCase {
    const char* label;
    std::string path;
    bool inside;
};

class GeometryPathRuleTest : public testing::TestWithParam<PathCase> {};

TEST_P(GeometryPathRuleTest, KeepsGeometryInsideTheMachine)
{
    EXPECT_EQ(IsGeometryPathInsideMachine(GetParam().path), GetParam().inside);
}

// Device names are refused even with an extension ("aux.stl"). A name with a zero byte inside is
// refused as a whole rather than cut short at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometryPathRuleTest,
    testing::Values(PathCase{"PlainName", "base.stl", true}, PathCase{"Subfolder", "parts\\base.stl", true},
                    PathCase{"ForwardSlash", "parts/base.stl", true},
                    PathCase{"NonAscii", "J\xC3\xB8rn.stl", true},
                    // "." names the folder it is in: the entry leaves it out.
                    PathCase{"CurrentFolder", "./base.stl", true}, PathCase{"ParentFolder", "..\\base.stl", false},
                    PathCase{"ParentInside", "parts\\..\\..\\base.stl", false},
                    PathCase{"Absolute", "C:\\base.stl", false}, PathCase{"DriveRelative", "C:base.stl", false},
                    PathCase{"Rooted", "\\base.stl", false}, PathCase{"Unc", "\\\\host\\share\\base.stl", false},
                    PathCase{"DevicePath", "\\\\.\\PhysicalDrive0", false},
                    PathCase{"Stream", "base.stl:stream", false}, PathCase{"Device", "CON", false},
                    PathCase{"DeviceWithExtension", "aux.stl", false}, PathCase{"Empty", "", false},
                    PathCase{"ZeroInside", std::string("a\0b", 3), false}),
    [](const auto& info) { return std::string(info.param.label); });

// Geometry holding components, assigned in a chain, nested the document about
// a thousand levels deeper with each model until the search overflowed the stack.
std::string NestedArrays(int depth, const std::string& inside)
{
    // Wraps inside in depth opening and closing brackets. For example, depth 2 around "x" gives
    // "[[x]]".
    return std::string(static_cast<size_t>(depth), '[') + inside + std::string(static_cast<size_t>(depth), ']');
}

TEST_F(HostileMachineTest, ChainedMergeDeeperThanTheReaderFailsCleanly)
{
    // Five models, each bringing a component with the next GUID nested 980 arrays deep. Merged in
    // a chain from G0, every model adds about 980 more levels, far past the 1000-level bound that
    // the refusal names.
    std::string models;
    for (int i = 0; i < 5; ++i) {
        models += std::string(i > 0 ? "," : "") + "{ \"GUID\": \"G" + std::to_string(i) + "\", \"Geometry\": " +
                  NestedArrays(980, "{ \"GUID\": \"G" + std::to_string(i + 1) + "\" }") + " }";
    }
    WriteMachine(R"({ "MachineDefinition": { "C": { "GUID": "G0" } } })",
                 "{ \"UserConfiguration\": { \"Models\": [" + models + "] } }");
    const Result<PreparedMachine> prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find("deeper than 1000 levels"), std::string::npos) << prepared.Reason();
}

TEST_F(HostileMachineTest, ChainedMergeWithinTheBoundFindsTheComponentsItBrings)
{
    // Two components can take model B: the one that model A's geometry brings, and D, which
    // already has GUID B.
    WriteMachine(R"({ "MachineDefinition": { "C": { "GUID": "A" }, "D": { "GUID": "B", "Geometry": "old" } } })",
                 R"({ "UserConfiguration": { "Models": [
                      { "GUID": "A", "Geometry": [ { "GUID": "B", "Geometry": "inner" } ] },
                      { "GUID": "B", "Geometry": { "Path": "b.stl" } } ] } })");
    const Result<PreparedMachine> prepared = Prepare();
    ASSERT_TRUE(prepared.Ok()) << prepared.Reason();
    const Json::Value definition = Parse(OpenSignedFile(prepared->machinePayload).at("config.json"))["MachineDefinition"];
    // "C" comes before "D": the component the first model brought is found first.
    EXPECT_EQ(definition["C"]["Geometry"][0]["Geometry"]["Path"].asString(), "b.stl");
    // D keeps its own geometry, so model B is applied to only one of the two components with GUID
    // B.
    EXPECT_EQ(definition["D"]["Geometry"].asString(), "old");
}

// Every model once searched the whole definition again.
TEST_F(HostileMachineTest, ManyModelsAreMergedInOneWalk)
{
    // The models are listed in the reverse order of their components, so a model's position says
    // nothing about where its component is. Each model must be matched by GUID.
    constexpr int kComponents = 5000;
    Json::Value document;
    Json::Value configuration;
    for (int i = 0; i < kComponents; ++i) {
        Json::Value& component = document["MachineDefinition"]["Parts"].append(Json::Value());
        component["GUID"] = "G" + std::to_string(i);
        component["Geometry"] = "old";
        Json::Value& model = configuration["UserConfiguration"]["Models"].append(Json::Value());
        model["GUID"] = "G" + std::to_string(kComponents - 1 - i);
        model["Geometry"]["Path"] = "part" + std::to_string(kComponents - 1 - i) + ".stl";
    }
    WriteMachine(Json::FastWriter().write(document), Json::FastWriter().write(configuration));
    const Result<PreparedMachine> prepared = Prepare();
    ASSERT_TRUE(prepared.Ok()) << prepared.Reason();
    const Json::Value parts =
        Parse(OpenSignedFile(prepared->machinePayload).at("config.json"))["MachineDefinition"]["Parts"];
    // Samples every 997th part (0, 997, 1994, 2991, 3988, 4985). Each must carry its own file
    // name, which shows the reverse-ordered models matched by GUID and not by position.
    for (int i = 0; i < kComponents; i += 997) {
        EXPECT_EQ(parts[i]["Geometry"]["Path"].asString(), "part" + std::to_string(i) + ".stl");
    }
}

// The same merge counted: one walk of the definition, whatever the number of models.
TEST(MergeWorkTest, ManyModelsCostOneWalkOfTheDefinition)
{
    // Sizes 1, 100 and 5000 must all cost one walk that visits as many nodes as the definition
    // holds, so the work does not grow with the number of models.
    for (const int components : {1, 100, 5000}) {
        Json::Value document;
        Json::Value configuration;
        for (int i = 0; i < components; ++i) {
            Json::Value& component = document["MachineDefinition"]["Parts"].append(Json::Value());
            component["GUID"] = "G" + std::to_string(i);
            component["Geometry"] = "old";
            Json::Value& model = configuration["UserConfiguration"]["Models"].append(Json::Value());
            model["GUID"] = "G" + std::to_string(components - 1 - i);
            model["Geometry"]["Path"] = "part.stl";
        }
        // Counted before the merge, so the walk is expected to cover the definition as it was
        // given, not the geometry the models bring.
        const std::size_t definitionValues = JsonValueCount(document["MachineDefinition"]);
        MergeWork work;
        ASSERT_TRUE(MergeUserConfiguration(document, configuration, &work));
        EXPECT_EQ(work.definitionWalks, 1u) << components << " models";
        EXPECT_EQ(work.walkedNodes, definitionValues) << components << " models";
    }
}

TEST_F(HostileMachineTest, GeometryOfComponentsKnownElsewhereIsRefusedWhenItWouldTakeTooLong)
{
    // Every model brings a component whose GUID the definition already has,
    // so each needs the whole definition walked again.
    Json::Value document;
    document["MachineDefinition"]["A"]["GUID"] = "D";
    document["MachineDefinition"]["B"]["GUID"] = "H";
    // The 20000 numbers in Z make each walk of the definition long. 3000 models, each needing a
    // walk over more than 20000 values, would mean about 60 million visits, which must end in a
    // refusal that says "too long".
    for (int i = 0; i < 20000; ++i) {
        document["MachineDefinition"]["Z"].append(i);
    }
    Json::Value configuration;
    for (int i = 0; i < 3000; ++i) {
        Json::Value& model = configuration["UserConfiguration"]["Models"].append(Json::Value());
        model["GUID"] = "H";
        model["Geometry"]["GUID"] = "D";
    }
    WriteMachine(Json::FastWriter().write(document), Json::FastWriter().write(configuration));
    const Result<PreparedMachine> prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find("too long"), std::string::npos) << prepared.Reason();
}

TEST_F(HostileMachineTest, DeepDocumentWhoseTextWouldBeHugeIsRefused)
{
    // 100 KB that the styled layout indents to about 150 MB.
    std::string zeros;
    for (int i = 0; i < 25000; ++i) {
        zeros += i > 0 ? ",0" : "0";
    }
    // The 25000 zeros sit at the bottom of 990 nested arrays, so the indentation, not the input
    // size, is what pushes the text past the 64 MiB limit named in the refusal.
    WriteMachine("{ \"MachineDefinition\": { \"a\": " + NestedArrays(990, zeros) + " } }", kNoModels);
    const Result<PreparedMachine> prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find("64 MiB"), std::string::npos) << prepared.Reason();
}

TEST_F(HostileMachineTest, DocumentsLargerThanAnyMachineAreNotParsed)
{
    // Valid JSON padded with kMaxJsonFileBytes blanks, so only the size can refuse it. The reason
    // must name which file was too large: the document here, the user configuration below.
    const std::string padded = std::string(R"({ "MachineDefinition": {} })") + std::string(kMaxJsonFileBytes, ' ');
    WriteMachine(padded, kNoModels);
    Result<PreparedMachine> prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find("machine document"), std::string::npos) << prepared.Reason();
    EXPECT_NE(prepared.Reason().find("64 MiB"), std::string::npos) << prepared.Reason();

    WriteMachine(R"({ "MachineDefinition": {} })", std::string(kNoModels) + std::string(kMaxJsonFileBytes, ' '));
    prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find("user configuration"), std::string::npos) << prepared.Reason();
    EXPECT_NE(prepared.Reason().find("64 MiB"), std::string::npos) << prepared.Reason();
}

// What the styled layout cannot carry fails the export with a reason, rather
// than delivering a machine with other names or texts.
struct LossyCase {
    // The reason field holds a part of the expected refusal.
    const char* label;
    std::string document;
    const char* reason;
};

class LossyTextTest : public HostileMachineTest, public testing::WithParamInterface<LossyCase> {};

TEST_P(LossyTextTest, FailsWithItsReason)
{
    WriteMachine(GetParam().document, kNoModels);
    const Result<PreparedMachine> prepared = Prepare();
    EXPECT_FALSE(prepared.Ok());
    EXPECT_NE(prepared.Reason().find(GetParam().reason), std::string::npos) << prepared.Reason();
}

// A zero in a member name, a non-UTF-8 byte in a value or in a name, a lone surrogate escape and a
// multi-byte sequence cut short each fail with a reason instead of being written altered.
INSTANTIATE_TEST_SUITE_P(
    Table, LossyTextTest,
    testing::Values(
        LossyCase{"ZeroInName", R"({ "MachineDefinition": { "a": { "GUID": "x", "GUID\u0000y": "z" } } })",
                  "zero character"},
        LossyCase{"Latin1Text", "{ \"MachineDefinition\": { \"Name\": \"Bj\xF8rn\" } }", "not valid UTF-8"},
        LossyCase{"Latin1Name", "{ \"MachineDefinition\": { \"Bj\xF8rn\": 1 } }", "not valid UTF-8"},
        LossyCase{"LoneSurrogate", R"({ "MachineDefinition": { "a": "\udc00" } })", "not valid UTF-8"},
        LossyCase{"TruncatedSequence", "{ \"MachineDefinition\": { \"a\": \"\xC3\" } }", "not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.label); });

// The definition text is read back before it is delivered: a text that reads
// back as another machine is refused, saying where. Each case changes the
// text the writer made, as a fault in the writer would.
struct ReadBackCase {
    const char* label;
    std::string written; // a part of the written text
    std::string instead; // what it becomes
    const char* reason;  // a part of the refusal
    // Lets gtest print the case's label, not its raw bytes, when a case fails.
    friend void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.label; }
};

class ReadBackTest : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, ATextThatReadsBackAsAnotherMachineIsRefused)
{
    // Parsed with comments kept. The comment before "Axes" belongs to the document, and the round
    // trip must carry it too.
    Json::Value document = *ParseJsonDocument(ToBytes(R"({ "MachineDefinition": {
        // the mill
        "Axes": [ 1, 2 ], "Base": { "GUID": "B", "Geometry": { "Path": "base.stl" } } } })"));
    const Result<std::string> written = WriteDefinitionText(document);
    ASSERT_TRUE(written) << written.Reason();
    // The unaltered text confirms first, so any refusal below comes from the one replacement
    // alone.
    EXPECT_TRUE(ConfirmDefinitionText(document, *written));

    std::string text = *written;
    // Only the first occurrence is replaced. In "ValueChanged", the first "2" is the second
    // element of Axes, which is why the refusal points at Axes/1.
    const std::size_t at = text.find(GetParam().written);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, GetParam().written.size(), GetParam().instead);
    const Status refused = ConfirmDefinitionText(document, text);
    EXPECT_EQ(refused.Kind(), FailureKind::kInvalidMachine);
    EXPECT_NE(refused.Reason().find(GetParam().reason), std::string::npos) << refused.Reason() << "\n" << text;
}

// Each refusal names the path of the difference. A renamed member is reported at that member, an
// added member at its parent object, and a lost or changed comment at the member it precedes.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadBackTest,
    testing::Values(
        ReadBackCase{"NotJson", "\"Base\"", "Base", "is not valid JSON"},
        ReadBackCase{"ValueChanged", "2", "3", "does not read back as the machine (at \"MachineDefinition/Axes/1\")"},
        ReadBackCase{"MemberRenamed", "\"Path\"", "\"path\"", "(at \"MachineDefinition/Base/Geometry/Path\")"},
        ReadBackCase{"MemberAdded", "\"GUID\" : \"B\",", "\"GUID\" : \"B\", \"Extra\" : 1,",
                     "(at \"MachineDefinition/Base\")"},
        ReadBackCase{"CommentLost", "// the mill", "", "(at \"MachineDefinition/Axes\")"},
        ReadBackCase{"CommentChanged", "the mill", "the lathe", "(at \"MachineDefinition/Axes\")"}),
    [](const auto& info) { return std::string(info.param.label); });

// Text the styled layout carries whole stays as it was.
TEST(DefinitionTextTest, UnicodeAndEscapesReadBack)
{
    Json::Value document;
    document["MachineDefinition"]["a"] = "J\xC3\xB8rn \xE2\x82\xAC \xF0\x9F\x94\xA7 \"q\" \\ \t\n";
    // The explicit length 11 keeps the zero byte inside the string. A zero inside a value is
    // carried, unlike a zero inside a member name.
    document["MachineDefinition"]["b"] = std::string("zero\0inside", 11);
    // The writer gets a copy. The expected text is made from the untouched document, so it does
    // not depend on anything WriteDefinitionText does to the value it is given.
    Json::Value written = document;
    const Result<std::string> text = WriteDefinitionText(written);
    ASSERT_TRUE(text) << text.Reason();
    // Without comments, the output must equal jsoncpp's StyledWriter byte for byte.
    EXPECT_EQ(*text, Json::StyledWriter().write(document));
}

} // namespace
