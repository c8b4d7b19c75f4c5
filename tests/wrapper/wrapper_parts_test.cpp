/*
 * Tests parts of the wrapper program one at a time. Work folders are created in a given temporary
 * folder under the first free numbered name and deleted with their contents. The preconfigured
 * machine list and the startup machine directory are derived from ConfigPaths. The STL callback
 * fills the editor's fixed-size buffer: it asks the picker behind the named pipe stored in the
 * shared program state, and opens a local Open dialog when that pipe cannot serve, so each test
 * sets Program().pipeName first. Since the callback blocks until that dialog closes,
 * LocalDialogDriver works the dialog from a second thread, and EditorBuffer's canary catches
 * writes past the end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "addin/geometry_channel_server.h"
#include "common/path_probe.h"
#include "common/text_encoding.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"
#include "wrapper/geometry_callback.h"
#include "wrapper/program_state.h"
#include "wrapper/startup_settings.h"
#include "wrapper/work_folder.h"

namespace {

// The folder made, or the failure's sentence.
std::wstring Made(const Result<std::wstring>& folder)
{
    // A failed Result is turned into readable text, so a mismatch in EXPECT_EQ shows the reason.
    return folder ? *folder : L"<failed: " + folder.WideReason() + L">";
}

// Names run from the plain base name through numbered forms; the plain folder and a file with the
// 1 suffix are both taken, so 2 is made, and the next call takes 3.
TEST(WorkFolder, FirstFreeNameOfTheSeries)
{
    ScratchFolder temp;
    temp.MakeFolder(L"Rigsmith");
    temp.WriteFile(L"Rigsmith1", "a file takes the name too");
    // The temporary folder with a trailing backslash; the last call passes it without one.
    const auto folder = CreateWorkFolder(temp.Path() + L"\\");
    ASSERT_TRUE(folder) << folder.Reason();
    EXPECT_EQ(*folder, temp / L"Rigsmith2");
    EXPECT_TRUE(IsExistingFolder(*folder));
    EXPECT_EQ(Made(CreateWorkFolder(temp.Path())), temp / L"Rigsmith3") << "a folder without its final backslash";
}

TEST(WorkFolder, DeletedWithEverythingInIt)
{
    ScratchFolder temp;
    const auto folder = CreateWorkFolder(temp.Path());
    ASSERT_TRUE(folder);
    // Files nested two levels deep inside the work folder must be deleted along with it.
    temp.WriteFile(L"Rigsmith\\Base.stl", "solid-free header");
    temp.WriteFile(L"Rigsmith\\sub\\deeper\\Frame.stl", "x");
    EXPECT_TRUE(DeleteWorkFolder(*folder));
    EXPECT_FALSE(PathExists(*folder));
}

TEST(WorkFolder, FolderHeldOpenIsReportedNotFatal)
{
    ScratchFolder temp;
    const auto folder = CreateWorkFolder(temp.Path());
    ASSERT_TRUE(folder);
    const std::wstring file = temp.WriteFile(L"Rigsmith\\busy.stl", "x");
    // Share mode 0 denies other opens, the delete among them, for as long as held lives.
    const UniqueHandle held(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    // Deletion fails and is reported in the Status instead of ending the run; the reason starts
    // with the quoted folder.
    const Status deleted = DeleteWorkFolder(*folder);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(deleted.Reason().rfind("cannot remove " + QuotedPath(*folder) + " completely: ", 0), 0u)
        << deleted.Reason();
}

TEST(WorkFolder, NoTemporaryFolderGivesNoneAndSaysWhy)
{
    // An empty temporary path is refused with a fixed reason.
    const auto none = CreateWorkFolder(L"");
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Reason(), "the system names no temporary folder that fits a path");
    ScratchFolder temp;
    // A missing parent is not created, and the reason quotes the work folder path that could not
    // be made.
    const auto missing = CreateWorkFolder(temp / L"missing\\deeper");
    EXPECT_FALSE(missing) << "parents are not created";
    EXPECT_EQ(missing.Reason().rfind("cannot create " + QuotedPath(temp / L"missing\\deeper\\Rigsmith") + ": ", 0),
              0u)
        << missing.Reason();
}

struct ListCase {
    const char* name;
    std::wstring installPath;
    std::string installDirectory;
    std::string list;
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class PreconfiguredMachineListTest : public testing::TestWithParam<ListCase> {};

// The list is the installation's MachineCfg folder, if there is an installation, then the install
// directory's Generic Machines folder, joined by a semicolon.
TEST_P(PreconfiguredMachineListTest, ProductFolderThenGenericMachines)
{
    ConfigPaths paths;
    paths.installPath = GetParam().installPath;
    EXPECT_EQ(PreconfiguredMachineList(paths, GetParam().installDirectory), GetParam().list);
}

// An install path that names the program is reduced to its folder, a missing separator after the
// install directory is added while slashes are kept as given, and a non-ASCII install path comes
// out in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, PreconfiguredMachineListTest,
    testing::Values(
        ListCase{"NoInstallation", L"", "C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\",
                 "C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\Generic Machines"},
        ListCase{"FolderForm", L"P\\TorlaQuilra\\", "D:\\R\\", "P\\TorlaQuilra\\MachineCfg;D:\\R\\Generic Machines"},
        ListCase{"ProgramForm", L"P\\TorlaQuilra\\TorlaQuilra.exe", "D:\\R\\",
                 "P\\TorlaQuilra\\MachineCfg;D:\\R\\Generic Machines"},
        ListCase{"InstallDirectoryWithoutFinalSeparator", L"", "D:\\R", "D:\\R\\Generic Machines"},
        ListCase{"InstallDirectoryWithSlash", L"", "D:/R/", "D:/R/Generic Machines"},
        ListCase{"NonAsciiInUtf8", L"C:\\Caf\u00E9\\TorlaQuilra\\", "D:\\R\\",
                 "C:\\Caf\xC3\xA9\\TorlaQuilra\\MachineCfg;D:\\R\\Generic Machines"}),
    [](const auto& info) { return std::string(info.param.name); });

// The configured MachineCfg folder is used only with a non-empty install path and only while it
// holds a .mcfg file; otherwise the fallback folder under APPDATA is returned.
TEST(StartupMachineDirectory, ProductFolderOnlyWhenItHoldsAMachine)
{
    ScratchFolder tree;
    ScopedEnvironmentVariable appData(L"APPDATA", tree.Path());
    ConfigPaths paths;
    paths.installPath = L"X\\TorlaQuilra\\";
    paths.machineCfgDir = tree.MakeFolder(L"Quilra\\MachineCfg") + L"\\";
    // A folder with the .mcfg extension does not count as a machine.
    tree.MakeFolder(L"Quilra\\MachineCfg\\folder.mcfg");
    const std::string fallback = WideToUtf8(tree.Path() + L"\\Torla Pelora\\Rigsmith\\");
    EXPECT_EQ(StartupMachineDirectory(paths), fallback);

    tree.WriteFile(L"Quilra\\MachineCfg\\Mill.mcfg", "{}");
    EXPECT_EQ(StartupMachineDirectory(paths), WideToUtf8(paths.machineCfgDir));

    paths.installPath.clear();
    EXPECT_EQ(StartupMachineDirectory(paths), fallback) << "no installation, no product folder";
}

// The editor's buffer with a canary behind it, to see any write past its end.
struct EditorBuffer {
    // The editor's buffer size; 64 more bytes, all set to 'C', follow it as the canary.
    static constexpr size_t kSize = 10240;
    std::unique_ptr<char[]> bytes;
    EditorBuffer() : bytes(new char[kSize + 64])
    {
        std::memset(bytes.get(), 'C', kSize + 64);
    }
    char* Get() { return bytes.get(); }
    // Reads up to the first NUL, so it shows the text a copy terminated.
    std::string Text() const { return std::string(bytes.get()); }
    bool CanaryIntact() const
    {
        for (size_t i = kSize; i < kSize + 64; ++i) {
            if (bytes[i] != 'C') {
                return false;
            }
        }
        return true;
    }
};

// 10239 characters plus the terminator fill all 10240 bytes; 10240 characters leave no room, so
// the copy fails and leaves an empty text; an embedded NUL ends the text after 'a'.
TEST(EditorBufferCopy, LongestTextFitsAndLongerLeavesEmptyText)
{
    EditorBuffer buffer;
    EXPECT_TRUE(CopyToEditorBuffer(std::string(10239, 'a'), buffer.Get()));
    EXPECT_EQ(buffer.Text().size(), 10239u);
    EXPECT_FALSE(CopyToEditorBuffer(std::string(10240, 'b'), buffer.Get()));
    EXPECT_EQ(buffer.Text(), "");
    EXPECT_TRUE(CopyToEditorBuffer(std::string("a\0b", 3), buffer.Get()));
    EXPECT_EQ(buffer.Text(), "a");
    EXPECT_TRUE(buffer.CanaryIntact());
}

// Answers every request alike; with no answer, it cannot serve (as a picker
// without a window).
class FixedPicker : public GeometryPicker {
public:
    explicit FixedPicker(std::optional<std::wstring> answer) : answer_(std::move(answer)) {}
    // Every request gets the same answer; an empty text stands for a user who cancelled.
    Result<std::wstring> RequestStlPaths() override
    {
        if (!answer_) {
            // Without an answer it fails like a picker with no window, which the callback treats
            // unlike a cancel.
            return Status::Failure(FailureKind::kUnexpected, "the STL picker has no window");
        }
        return *answer_;
    }
    void SetOutputDirectory(const std::wstring&) override {}
    void Shutdown() override {}

private:
    std::optional<std::wstring> answer_;
};

class GeometryCallbackTest : public testing::Test {
protected:
    GeometryChannelServer server_;
    EditorBuffer buffer_;
    // SetUp puts this server's pipe name into the shared program state that the callback reads.
    void SetUp() override { Program().pipeName = server_.PipeName(); }
};

TEST_F(GeometryCallbackTest, AnswerFromTheAddinReachesTheEditor)
{
    // A wide answer with a non-ASCII character reaches the buffer unchanged apart from its UTF-8
    // encoding.
    server_.SetPicker(std::make_shared<FixedPicker>(L"C:\\T\\Rigsmith\\Base.stl@0xb70000;C:\\Caf\u00E9.stl"));
    CreateStlCallback(buffer_.Get());
    EXPECT_EQ(buffer_.Text(), "C:\\T\\Rigsmith\\Base.stl@0xb70000;C:\\Caf\xC3\xA9.stl");
    EXPECT_TRUE(buffer_.CanaryIntact());
}

TEST_F(GeometryCallbackTest, CancelledPickerGivesAnEmptyTextWithoutTheLocalDialog)
{
    // An empty answer means cancelled: the old text is replaced by an empty one, and no driver is
    // started because no local dialog is expected.
    server_.SetPicker(std::make_shared<FixedPicker>(L""));
    std::strcpy(buffer_.Get(), "old");
    CreateStlCallback(buffer_.Get());
    EXPECT_EQ(buffer_.Text(), "");
}

// Drives the local file dialog of this process: goes to a folder and types
// the names there and confirms, or cancels. The dialog opens in the folder it
// was last confirmed in by this program (the system remembers it), so a test
// that types names goes to its folder first.
class LocalDialogDriver {
public:
    // Empty names: cancel.
    explicit LocalDialogDriver(std::wstring names, std::wstring folder = L"")
        : names_(std::move(names)), folder_(std::move(folder))
    {
    }
    // The thread captures this, so the driver must outlive it and be joined before Shown is read;
    // it waits up to 20 seconds for an Open dialog of this process.
    std::thread Start()
    {
        return std::thread([this] {
            HWND dialog = WaitForWindow(L"Open", ::GetCurrentProcessId(), 20000, L"#32770");
            shown_ = dialog != nullptr;
            if (!dialog) {
                return;
            }
            if (names_.empty()) {
                PressButton(dialog, IDCANCEL);
                return;
            }
            // The explorer-style dialog's file name box (a combo box in newer styles).
            HWND name = ::GetDlgItem(dialog, 0x47C);
            // Falls back to the other id when the first is not a child of this dialog.
            if (name == nullptr) {
                name = ::GetDlgItem(dialog, 0x480);
            }
            // A folder typed and confirmed is opened; the box is then emptied.
            ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>((folder_ + L"\\").c_str()));
            PressButton(dialog, IDOK);
            // If the box never empties or the dialog never settles, cancelling lets the blocked
            // callback return instead of hanging the test.
            if (!WaitUntil([name] { return WindowText(name).empty(); }, 20000) || !WaitUntilIdle(dialog)) {
                ADD_FAILURE() << "the file dialog did not go to the folder";
                PressButton(dialog, IDCANCEL);
                return;
            }
            ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names_.c_str()));
            // Now inside the chosen folder, the names are typed and confirmed.
            PressButton(dialog, IDOK);
        });
    }
    bool Shown() const { return shown_; }

private:
    std::wstring names_;
    std::wstring folder_;
    bool shown_ = false;
};

// Two quoted names, one of them with a blank, come back as full paths joined by exactly one
// semicolon.
TEST(LocalGeometryDialog, TwoChosenFilesAreJoinedWithOneSemicolon)
{
    ScratchFolder folder;
    const std::wstring a = folder.WriteFile(L"a.stl", "x");
    const std::wstring b = folder.WriteFile(L"b c.stl", "y");
    // No server in this test listens on this name, so the callback must fall back to the local
    // dialog.
    Program().pipeName = "\\\\.\\pipe\\TorlaRigsmithPipe";

    LocalDialogDriver driver(L"\"a.stl\" \"b c.stl\"", folder.Path());
    std::thread thread = driver.Start();
    EditorBuffer buffer;
    // Blocks on this thread while the driver's thread works the dialog.
    CreateStlCallback(buffer.Get());
    thread.join();
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(buffer.Text(), WideToUtf8(a + L";" + b));
}

TEST(LocalGeometryDialog, CancelGivesAnEmptyText)
{
    Program().pipeName = "\\\\.\\pipe\\TorlaRigsmithPipe";
    // Empty names make the driver cancel the dialog.
    LocalDialogDriver driver(L"");
    std::thread thread = driver.Start();
    EditorBuffer buffer;
    std::strcpy(buffer.Get(), "old");
    CreateStlCallback(buffer.Get());
    thread.join();
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(buffer.Text(), "");
}

// A picker that cannot serve is no user who cancelled: the editor gets the
// local dialog, and what the user chooses there.
TEST(LocalGeometryDialog, PickerThatCannotServeOpensTheLocalDialog)
{
    ScratchFolder folder;
    const std::wstring a = folder.WriteFile(L"a.stl", "x");
    GeometryChannelServer server;
    // nullopt makes the picker fail instead of answering.
    server.SetPicker(std::make_shared<FixedPicker>(std::nullopt));
    Program().pipeName = server.PipeName();

    LocalDialogDriver driver(L"a.stl", folder.Path());
    std::thread thread = driver.Start();
    EditorBuffer buffer;
    CreateStlCallback(buffer.Get());
    thread.join();
    EXPECT_TRUE(driver.Shown());
    // The chosen file comes back as its full path, in UTF-8.
    EXPECT_EQ(buffer.Text(), WideToUtf8(a));
}

TEST(LocalGeometryDialog, BusyPipeOpensTheLocalDialog)
{
    GeometryChannelServer server;
    // Holding the only instance makes the pipe busy for the callback.
    const UniqueHandle holder(::CreateFileW(Utf8ToWide(server.PipeName()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    Program().pipeName = server.PipeName();
    LocalDialogDriver driver(L"");
    std::thread thread = driver.Start();
    EditorBuffer buffer;
    CreateStlCallback(buffer.Get());
    thread.join();
    // Only the appearance of the local dialog is checked; the driver cancels it.
    EXPECT_TRUE(driver.Shown());
}

} // namespace
