#include "tests/addin-e2e/addin_in_host_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/install_location.h"
#include "resources/addin_resource.h"
#include "tests/support/build_tree.h"
#include "tests/support/process_snapshot.h"
#include "tests/support/window_driver.h"

namespace {

// The editor host program is found by this executable name among the host's child processes.
constexpr wchar_t kEditorProgram[] = L"TorlaRigsmithWrapper.exe";

// The default drawing has two solids, and their colour and level numbers refer to entries 3 and 12
// of the colour table and to levels 1 and 4. The second constructor replaces it.
constexpr char kDrawing[] = R"({
  "units": "mm",
  "colourTable": {"3": "#FF0000", "12": "#00FF00"},
  "levels": [
    {"number": 1, "name": "Frame"},
    {"number": 4, "name": "Quill"}
  ],
  "entities": [
    {"number": 1, "type": "solid", "level": 1, "colour": 3,
     "shape": {"box": {"corner": [0, 0, 0], "size": [400, 300, 40]}}},
    {"number": 2, "type": "solid", "level": 4, "colour": 12,
     "shape": {"cylinder": {"base": [200, 150, 160], "radius": 30, "height": 200}}}
  ]
})";

// Lines are split on '\n' only, so a '\r' before it stays part of the line and would stop an exact
// match in HostLogCount. A file that cannot be read gives no lines.
std::vector<std::string> Lines(const std::wstring& path)
{
    std::istringstream text(ReadFileBytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Binary mode prevents newline translation. A missing file leaves the stream failed, the iterator
// range is then empty, and the result is "".
std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// SMTO_ABORTIFHUNG with a 5000 ms limit stops a hung dialog from blocking the test. The result is
// false on timeout or failure.
bool SetControlText(HWND control, const std::wstring& text)
{
    return ::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                                 5000, nullptr) != 0;
}

AddinInHostTest::AddinInHostTest() : AddinInHostTest(L"drawing.json", kDrawing) {}

// Members are initialised in their declaration order in the header, which puts scratch_, temp_ and
// editorLog_ before the environment variables that read them. If the members were reordered, those
// variables would read paths that are not yet set.
AddinInHostTest::AddinInHostTest(const std::wstring& drawingName, const std::string& drawingJson)
    : temp_(scratch_.MakeFolder(L"Temp")),
      editorLog_(scratch_ / L"editor.log"),
      hostLog_(scratch_ / L"host.log"),
      drawing_(scratch_.WriteFile(drawingName, drawingJson)),
      hostFolder_(scratch_.MakeFolder(L"HostFolder")),
      install_(HKEY_LOCAL_MACHINE, kInstallRegistryKey),
      tempVariable_(L"TEMP", temp_),
      tmpVariable_(L"TMP", temp_),
      appDataVariable_(L"APPDATA", scratch_.MakeFolder(L"Roaming")),
      scriptVariable_(kFramewrightScriptVariable, scratch_ / L"script.txt"),
      logVariable_(kFramewrightLogVariable, editorLog_)
{
    // The value is the folder that holds the editor program, with native separators and a trailing
    // backslash.
    install_.SetString(kInstallRegistryValue,
                       DistFile("TorlaRigsmithWrapper.exe").parent_path().make_preferred().wstring() + L"\\");
}

// Editor processes are looked up through host_->Id(), so the cleanup is skipped when no host was
// started.
void AddinInHostTest::TearDown()
{
    if (host_) {
        TerminateProcesses(EditorProcesses());
    }
}

void AddinInHostTest::StartHost(int release, const std::wstring& addin)
{
    const std::wstring program =
        BuildTreeFile(std::string(RIGSMITH_STANDINS_FROM_TESTS) + "/StandinHost" + std::to_string(release) + ".exe")
            .wstring();
    const std::wstring library =
        addin.empty() ? DistFile("addins/" + std::to_string(release) + "/TorlaRigsmith.dll").wstring() : addin;
    host_ = std::make_unique<ChildProcess>(
        program, L"--drawing \"" + drawing_ + L"\" --addin \"" + library + L"\" --log \"" + hostLog_ + L"\"",
        hostFolder_);
    ASSERT_TRUE(host_->Started());
    hostWindow_ = WaitForWindow(L"Stand-in host " + std::to_wstring(release), host_->Id(), kStepTimeoutMs,
                                L"StandinHostWindow");
    ASSERT_NE(hostWindow_, nullptr) << "the host's window did not appear";
}

// Counts lines that match in full; a longer line that only contains the text does not count.
std::size_t AddinInHostTest::HostLogCount(const std::string& line) const
{
    const auto lines = Lines(hostLog_);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The count is taken before the message is posted, and the wait is for exactly one more, so a line
// left by an earlier run does not end the wait. For example, before = 2 means waiting for 3.
// PostMessageW does not wait, so this wait is the only synchronisation.
void AddinInHostTest::RunCommand()
{
    const std::size_t before = HostLogCount("command: m_main returned 0");
    ::PostMessageW(hostWindow_, ::RegisterWindowMessageW(L"StandinHostRunCommand"), 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return HostLogCount("command: m_main returned 0") == before + 1; }))
        << "the command did not return";
}

std::vector<DWORD> AddinInHostTest::EditorProcesses() const
{
    return ChildProcessIds(host_->Id(), kEditorProgram);
}

// Polls until exactly one editor process runs; the list is assigned inside the lambda so it can be
// checked after the wait. On failure it adds a non-fatal expectation and returns an empty handle.
// The access rights are enough to wait on the process and read its exit code.
UniqueHandle AddinInHostTest::OpenEditorProcess() const
{
    std::vector<DWORD> ids;
    WaitUntil([&] { return (ids = EditorProcesses()).size() == 1; });
    EXPECT_EQ(ids.size(), 1u) << "editor host programs of the host";
    return ids.size() == 1 ? UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[0]))
                           : UniqueHandle();
}

// Returns nullopt for an empty handle, a timeout or a failed exit-code read. A process that did
// exit gives its real exit code.
std::optional<DWORD> AddinInHostTest::WaitForExit(const UniqueHandle& process)
{
    DWORD code = 0;
    if (!process || ::WaitForSingleObject(process.Get(), kStepTimeoutMs) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.Get(), &code)) {
        return std::nullopt;
    }
    return code;
}

// A zero timeout makes WaitForWindow check only once per poll. The condition is checked again
// after the wait, because WaitUntil's result is ignored and picker may hold a dialog whose field
// is already filled; such a dialog gives nullptr.
HWND AddinInHostTest::WaitForFreshPicker(DWORD timeoutMs) const
{
    HWND picker = nullptr;
    WaitUntil(
        [&] {
            picker = WaitForWindow(L"STL picker", host_->Id(), 0, L"#32770");
            return picker != nullptr && WindowText(::GetDlgItem(picker, IDC_STL_BROWSE)).empty();
        },
        timeoutMs);
    return picker != nullptr && WindowText(::GetDlgItem(picker, IDC_STL_BROWSE)).empty() ? picker : nullptr;
}

std::vector<FramewrightLogRecord> AddinInHostTest::EditorLog() const
{
    return ParseFramewrightLog(ReadFileBytes(editorLog_));
}

// The pointers point into log, so they stay valid only while that vector lives unchanged. That is
// why the tests keep the log in a named variable.
std::vector<const FramewrightLogRecord*> AddinInHostTest::All(const std::vector<FramewrightLogRecord>& log,
                                                              const std::string& event)
{
    std::vector<const FramewrightLogRecord*> found;
    for (const auto& record : log) {
        if (record.event == event) {
            found.push_back(&record);
        }
    }
    return found;
}
