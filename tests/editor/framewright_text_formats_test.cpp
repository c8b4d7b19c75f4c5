// The stand-in editor's text formats: the call log that host tests read, the
// scripts they write, and the STL path lists the host answers with.
#include <gtest/gtest.h>

#include "editor_script.h"
#include "framewright_log_format.h"
#include "stl_path_list_reader.h"

namespace {

// Raw bytes and their expected log form. Each case is checked both ways, so encoding must lose
// nothing.
struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string encoded;
};

TEST(CallLogFormatTest, ValuesKeepEveryByteAndNeverBreakTheLine)
{
    // The cases set the rule. Printable bytes and well-formed UTF-8 stay as they are. Tab, CR, LF,
    // NUL, DEL, '%' and every byte of a malformed, overlong, surrogate or out-of-range sequence
    // become %XX in upper-case hex. Blanks, '=' and ';' are kept.
    const std::vector<EncodingCase> cases{
        {"path with blanks, '=' and ';'", "C:\\a b\\x=1;y.stl", "C:\\a b\\x=1;y.stl"},
        {"line breaking characters", "a\tb\r\nc", "a%09b%0D%0Ac"},
        {"percent sign and DEL", "100%\x7F", "100%25%7F"},
        {"well-formed UTF-8 stays readable", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"code page byte", "M\xFCller", "M%FCller"},
        {"overlong form", "\xC0\x80", "%C0%80"},
        {"encoded surrogate", "\xED\xA0\x80", "%ED%A0%80"},
        {"sequence cut short at the end", "a\xE2\x82", "a%E2%82"},
        {"continuation byte alone", "\x80z", "%80z"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "%F4%90%80%80"},
        {"NUL", std::string("a\0b", 3), "a%00b"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeLogValue(c.bytes), c.encoded);
        EXPECT_EQ(DecodeLogValue(c.encoded), c.bytes);
    }
    // Decoding leaves a '%' alone when two hex digits do not follow it, so "%;" and a trailing
    // "%4" pass through unchanged.
    EXPECT_EQ(DecodeLogValue("50%;%4"), "50%;%4");
    // Decoding accepts lower-case hex as well: "%4a" and "%4A" give the same byte.
    EXPECT_EQ(DecodeLogValue("%4a%4A"), "JJ");
}

TEST(CallLogFormatTest, RecordsReadBackAsWritten)
{
    // One value holds a tab and a non-ASCII byte, one is empty and one contains '='. All of them
    // must survive the format and parse round trip.
    FramewrightLogRecord first{"RunFramewright", {}};
    first.Add("machineDirectory", "C:\\M\xFC\tller\\").Add("arg3", "").Add("note", "a=b");
    FramewrightLogRecord second{"RunFramewrightReturns", {}};
    second.Add("reason", "close");
    FramewrightLogRecord bare{"Close", {}};

    // Records are joined by CRLF, an empty line and LF, so the parser must accept both line
    // endings and skip blank lines.
    const std::string log = FormatFramewrightLogRecord(first) + "\r\n\n" + FormatFramewrightLogRecord(bare) + "\n" +
                            FormatFramewrightLogRecord(second);
    // A record is its event name followed by tab-separated name=value pairs, with values encoded
    // as above.
    EXPECT_EQ(FormatFramewrightLogRecord(second), "RunFramewrightReturns\treason=close");

    const auto records = ParseFramewrightLog(log);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].event, "RunFramewright");
    EXPECT_EQ(records[0].fields, first.fields);
    // An empty value is present and reads as "", while an absent field reads as nullopt.
    EXPECT_EQ(records[0].Field("arg3"), "");
    EXPECT_EQ(records[0].Field("missing"), std::nullopt);
    EXPECT_EQ(records[1].event, "Close");
    EXPECT_TRUE(records[1].fields.empty());
    EXPECT_EQ(records[2].fields, second.fields);
}

TEST(EditorScriptTest, ReadsActionsWithTabSeparatedArgumentsTakenLiterally)
{
    const auto script = ParseEditorScript("\xEF\xBB\xBF# set up\r\n"
                                          "request-geometry\r\n"
                                          "\r\n"
                                          "assign-geometry\t C:\\My Machines\\Mill 5.mcfg \tAE6A818A\n"
                                          "export\tC:\\Fr\xC3\xA4s.mcfg\n"
                                          "close");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.actions.size(), 4u);
    EXPECT_EQ(script.actions[0].kind, ScriptActionKind::RequestGeometry);
    EXPECT_EQ(script.actions[0].line, 2);
    EXPECT_EQ(script.actions[1].kind, ScriptActionKind::AssignGeometry);
    // Blanks around arguments are kept; only tabs separate them.
    EXPECT_EQ(script.actions[1].arguments,
              (std::vector<std::string>{" C:\\My Machines\\Mill 5.mcfg ", "AE6A818A"}));
    EXPECT_EQ(script.actions[1].line, 4);
    EXPECT_EQ(script.actions[2].kind, ScriptActionKind::Export);
    EXPECT_EQ(script.actions[2].arguments, std::vector<std::string>{"C:\\Fr\xC3\xA4s.mcfg"});
    EXPECT_EQ(script.actions[3].kind, ScriptActionKind::Close);
    // An empty script gives no actions and no error.
    EXPECT_TRUE(ParseEditorScript("").actions.empty());
}

TEST(EditorScriptTest, RefusesTheWholeScriptForOneBadLine)
{
    // Each pair is a script and the line to blame. Action names are case-sensitive, export needs
    // exactly one argument, a trailing tab adds an empty argument, and a leading blank makes the
    // action unknown.
    const std::vector<std::pair<std::string, int>> cases{
        {"close\nClose\n", 2},
        {"request-geometry\nexport\n", 2},
        {"export\ta\tb\n", 1},
        {"assign-geometry\tC:\\m.mcfg\t\n", 1},
        {" close\n", 1},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        const auto script = ParseEditorScript(text);
        EXPECT_NE(script.error, "");
        EXPECT_EQ(script.errorLine, line);
        // One bad line leaves no actions at all, not even those before it.
        EXPECT_TRUE(script.actions.empty());
    }
}

// Entries split on ';' and empty ones are dropped. A colour is taken only when an entry ends in
// "@0x" plus exactly six hex digits. Otherwise the whole entry is the path. An '@' earlier in the
// path stays, and "@0x123456" alone, with an empty path, gives no entry.
TEST(StlPathListTest, SplitsEntriesAndTakesOnlyATrailingColourAsColour)
{
    const auto entries = ParseStlPathList(";C:\\w\\Level 1.stl@0x00ff00;;C:\\me@home\\a.stl;b.stl@0x00FF0;"
                                          "c.stl@0x00ff001;d.stl@0X00ff00;e@x.stl@0xABCDEF;@0x123456;");
    std::vector<std::pair<std::string, std::string>> parsed;
    for (const StlPathEntry& entry : entries) {
        parsed.emplace_back(entry.path, entry.colour);
    }
    EXPECT_EQ(parsed, (std::vector<std::pair<std::string, std::string>>{
                          {"C:\\w\\Level 1.stl", "0x00ff00"},
                          {"C:\\me@home\\a.stl", ""},
                          {"b.stl@0x00FF0", ""},
                          {"c.stl@0x00ff001", ""},
                          {"d.stl@0X00ff00", ""},
                          {"e@x.stl", "0xABCDEF"},
                      }));
    EXPECT_TRUE(ParseStlPathList("").empty());
}

} // namespace
