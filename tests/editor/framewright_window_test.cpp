// The stand-in editor's window, driven through window messages from a second
// thread while the run entry holds the test's main thread, as it holds the host's.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "common/text_encoding.h"
#include "framewright_environment.h"
#include "framewright_window_ids.h"
#include "tests/editor/editor_test_support.h"

namespace fs = std::filesystem;

namespace {

// The host's geometry answer: two STL paths separated by ';', the first with a colour suffix, and
// non-ASCII UTF-8 bytes in both.
const std::string kAnswer = "C:\\w\\Ebene 1.stl@0x00ff00;C:\\Teile\\Spannb\xC3\xA4nke.stl";
std::vector<std::string> g_exportedPaths;

// Copies kAnswer with its terminating NUL into the buffer the editor passes.
void AnswerGeometry(char* buffer) { std::memcpy(buffer, kAnswer.c_str(), kAnswer.size() + 1); }
// Collects each exported path; SetUp clears the list before every test.
void RecordExport(const char* machineDocumentUtf8) { g_exportedPaths.emplace_back(machineDocumentUtf8); }

// Only this process's editor window counts: other test programs may show theirs.
HWND WaitForEditorWindow(DWORD editorThread)
{
    // Polls up to 400 times at 50 ms, about 20 seconds, and returns nullptr if no visible window
    // of the editor's class appears on the editor's thread.
    for (int attempt = 0; attempt < 400; ++attempt) {
        HWND found = nullptr;
        ::EnumThreadWindows(
            editorThread,
            [](HWND window, LPARAM result) -> BOOL {
                wchar_t className[64] = {};
                ::GetClassNameW(window, className, 64);
                // Windows of another class, or not yet visible, are skipped; returning TRUE keeps
                // the enumeration going.
                if (std::wcscmp(className, kFramewrightWindowClass) != 0 || !::IsWindowVisible(window)) {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(result) = window;
                // Stores the window and returns FALSE to stop the enumeration.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) {
            return found;
        }
        ::Sleep(50);
    }
    return nullptr;
}

// Reads a control's text with WM_GETTEXT; text longer than 1023 characters is cut.
std::wstring ControlText(HWND window, int id)
{
    wchar_t text[1024] = {};
    ::SendDlgItemMessageW(window, id, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::wstring> MachineListItems(HWND window)
{
    std::vector<std::wstring> items;
    const auto count = ::SendDlgItemMessageW(window, kMachineListId, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Each item is sized from LB_GETTEXTLEN before LB_GETTEXT fills it, so the string holds
        // just the item's characters.
        std::wstring item(::SendDlgItemMessageW(window, kMachineListId, LB_GETTEXTLEN, i, 0), L'\0');
        ::SendDlgItemMessageW(window, kMachineListId, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        items.push_back(item);
    }
    return items;
}

// SendDlgItemMessage waits until the editor thread has handled the click, so the next read already
// sees its effect.
void Click(HWND window, int id) { ::SendDlgItemMessageW(window, id, BM_CLICK, 0, 0); }

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callbacks are registered before each run. The environment members below are already
        // in place, because members are built before SetUp.
        ASSERT_TRUE(library_.Loaded()) << DistributedEditorLibrary();
        g_exportedPaths.clear();
        library_.setCreateStlFunc(&AnswerGeometry);
        library_.setExportFunc(&RecordExport);
    }

    // Runs the editor on this thread while `drive` works its window from
    // another. A window that never shows, or a run that does not end once the
    // driver is done, is ended with WM_QUIT and fails the test instead of
    // hanging it.
    void RunDriven(const fs::path& machineDirectory, const std::function<void(HWND)>& drive, bool driverCloses = true)
    {
        // The run entry runs on this thread, so its thread ID is where WM_QUIT must be posted.
        const DWORD editorThread = ::GetCurrentThreadId();
        std::atomic<bool> shown = false;
        std::atomic<bool> returned = false;
        std::atomic<bool> forcedToQuit = false;
        std::thread driver([&] {
            const HWND window = WaitForEditorWindow(editorThread);
            if (window != nullptr) {
                shown = true;
                drive(window);
            }
            // After driving, waits up to 200 × 50 ms for the run to return. This is skipped when
            // driverCloses is false, because that driver ends the run itself.
            for (int waited = 0; driverCloses && waited < 200 && !returned; ++waited) {
                ::Sleep(50);
            }
            // A window that never showed, or a run still going after the wait, is ended by posting
            // WM_QUIT to the editor thread.
            if (window == nullptr || (driverCloses && !returned)) {
                forcedToQuit = true;
                ::PostThreadMessageW(editorThread, WM_QUIT, 0, 0);
            }
        });
        const std::string directory = Utf8Path(machineDirectory);
        library_.runFramewright(directory.c_str(), static_cast<int>(directory.size()), "", 0, 0, "en-US", 5, nullptr);
        // The driver's wait loop watches this flag, so it is set only once the run entry has
        // returned.
        returned = true;
        driver.join();
        // A forced WM_QUIT may still be queued. Removing it keeps it from reaching later code on
        // this thread.
        if (forcedToQuit) {
            MSG leftover{};
            ::PeekMessageW(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
        EXPECT_TRUE(shown) << "the editor window did not show";
        EXPECT_FALSE(forcedToQuit) << "the run had to be ended with WM_QUIT";
    }

    ScratchFolder scratch_;
    // Built from scratch_, which is declared first and so is initialised first.
    fs::path logPath_ = std::filesystem::path(scratch_.Path()) / L"calls.log";
    ScopedEnvironmentVariable log_{kFramewrightLogVariable, logPath_.wstring()};
    // An empty script variable makes the editor show its window; the log then gives mode "window".
    ScopedEnvironmentVariable noScript_{kFramewrightScriptVariable, L""};
    // Declared after the environment members, so it is loaded with them set and destroyed before
    // they are restored.
    FramewrightLibrary library_{DistributedEditorLibrary()};
};

TEST_F(EditorWindowTest, ListsTheMachinesAndServesItsButtons)
{
    const fs::path machines = std::filesystem::path(scratch_.Path()) / L"Machines";
    const fs::path generic = std::filesystem::path(scratch_.Path()) / L"Generic Machines";
    // A folder named Sub.mcfg must not be listed; only files count.
    fs::create_directories(machines / L"Sub.mcfg");
    fs::create_directories(generic);
    // Only Alpha.mcfg, beta.MCFG and the generic machine are expected. The extension match ignores
    // case, and notes.txt, ".mcfg" and "old.mcfg.bak" are left out.
    for (const fs::path& file : {machines / L"Alpha.mcfg", machines / L"beta.MCFG", machines / L"notes.txt",
                                 machines / L".mcfg", machines / L"old.mcfg.bak", generic / L"Gamma \u00e4.mcfg"}) {
        WriteBytes(file, "{}");
    }
    // Empty entries, a missing folder and the machine directory once more add nothing.
    const std::string list = Utf8Path(generic) + ";;" + Utf8Path(std::filesystem::path(scratch_.Path()) / L"missing") + ";" +
                             Utf8Path(machines) + "\\";
    library_.setPreconfiguredMachineDirectory(list.c_str(), static_cast<int>(list.size()));

    std::vector<std::wstring> items;
    std::wstring statusWithoutSelection;
    std::wstring answerShown;
    // The driver reads the list and clicks Export with nothing selected. It then selects item 2,
    // exports it, requests geometry and closes.
    RunDriven(machines, [&](HWND window) {
        items = MachineListItems(window);
        Click(window, kExportButtonId);
        statusWithoutSelection = ControlText(window, kStatusTextId);
        ::SendDlgItemMessageW(window, kMachineListId, LB_SETCURSEL, 2, 0);
        Click(window, kExportButtonId);
        Click(window, kRequestGeometryButtonId);
        answerShown = ControlText(window, kGeometryAnswerId);
        Click(window, kCloseButtonId);
    });

    const fs::path gamma = generic / L"Gamma \u00e4.mcfg";
    // The machine directory's files come first, then the preconfigured folder's. The machine
    // folder given again with a trailing backslash adds no duplicate.
    EXPECT_EQ(items, (std::vector<std::wstring>{(machines / L"Alpha.mcfg").wstring(),
                                                (machines / L"beta.MCFG").wstring(), gamma.wstring()}));
    EXPECT_EQ(statusWithoutSelection, L"Select a machine to export.");
    EXPECT_EQ(g_exportedPaths, std::vector<std::string>{Utf8Path(gamma)});
    // The window shows the geometry answer converted from UTF-8 to wide text.
    EXPECT_EQ(answerShown, Utf8ToWide(kAnswer));

    const auto records = ReadCallLog(logPath_);
    EXPECT_EQ(RecordOf(records, "RunFramewright").Field("mode"), "window");
    EXPECT_EQ(RecordOf(records, "ExportCallback").Field("path"), Utf8Path(gamma));
    EXPECT_EQ(RecordOf(records, "GeometryCallback").Field("text"), kAnswer);
    EXPECT_EQ(RecordOf(records, "RunFramewrightReturns").Field("reason"), "window-closed");
}

TEST_F(EditorWindowTest, AQuitMessageForTheHostClosesTheWindowAndStaysForTheHost)
{
    const DWORD editorThread = ::GetCurrentThreadId();
    HWND window = nullptr;
    // The driver posts WM_QUIT with wParam 7 and passes driverCloses false, so RunDriven neither
    // waits nor posts a second quit.
    RunDriven(std::filesystem::path(scratch_.Path()), [&](HWND shown) {
        window = shown;
        ::PostThreadMessageW(editorThread, WM_QUIT, 7, 0);
    }, false);

    // By the time the run returns, the window has been destroyed.
    EXPECT_FALSE(::IsWindow(window));
    MSG quit{};
    // The quit must still be queued after the run, with its wParam 7, for the host's own message
    // loop.
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
    EXPECT_EQ(RecordOf(ReadCallLog(logPath_), "RunFramewrightReturns").Field("reason"), "window-closed");
}

} // namespace
