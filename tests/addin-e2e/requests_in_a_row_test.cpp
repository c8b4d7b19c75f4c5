// Geometry requests that follow each other at once, and a second client while
// the picker is open, with the add-in in the stand-in host and the scripted
// stand-in editor in the editor host program, under Wine with real pipes.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/geometry_pipe_protocol.h"
#include "common/text_encoding.h"
#include "resources/addin_resource.h"
#include "tests/addin-e2e/addin_in_host_fixture.h"
#include "tests/addin-e2e/process_command_line.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/window_driver.h"
#include "wrapper/geometry_pipe_client.h"
#include "wrapper/wrapper_options.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRelease = 2027;

class RequestsInARow : public AddinInHostTest {
protected:
    // The local file dialog of an editor host program, if it shows one now.
    static HWND LocalDialog(DWORD processId) { return WaitForWindow(L"Open", processId, 0, L"#32770"); }

    [[nodiscard]] std::size_t GeometryAnswers() const { return All(EditorLog(), "GeometryCallback").size(); }

    // The pipe name that the add-in gave the editor host program.
    static std::string PipeNameOf(DWORD processId)
    {
        const std::optional<std::wstring> commandLine = ProcessCommandLine(processId);
        EXPECT_TRUE(commandLine) << "the editor host program's command line";
        return ParseWrapperOptions(WideToUtf8(commandLine.value_or(L""))).pipeName.value_or("");
    }
};

TEST_F(RequestsInARow, TenRequestsInARowAreEachAnsweredByThePicker)
{
    constexpr int kRequests = 10;
    std::vector<std::wstring> files;
    std::string script;
    for (int i = 0; i < kRequests; ++i) {
        files.push_back(scratch_.WriteFile(L"Parts\\part" + std::to_wstring(i) + L".stl", "solid"));
        script += "request-geometry\n";
    }
    WriteScript(script + "close\n");
    ASSERT_NO_FATAL_FAILURE(StartHost(kRelease));
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle editor = OpenEditorProcess();
    ASSERT_TRUE(editor);
    const DWORD editorId = ::GetProcessId(editor.Get());

    // The editor asks again the moment each answer arrives; the user picks a
    // file each time and cancels every third request.
    std::vector<std::string> expected;
    for (int i = 0; i < kRequests; ++i) {
        HWND picker = nullptr;
        HWND fallback = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                picker = WaitForFreshPicker(0);
                fallback = LocalDialog(editorId);
                return picker != nullptr || fallback != nullptr;
            },
            kStepTimeoutMs))
            << "request " << i << ": neither the picker nor a local dialog appeared";
        if (fallback != nullptr) {
            PressButton(fallback, IDCANCEL);
            FAIL() << "request " << i << " found the pipe busy and fell back to the local dialog";
        }
        ASSERT_TRUE(SetControlText(::GetDlgItem(picker, IDC_STL_BROWSE), files[i]));
        const bool cancel = i % 3 == 2;
        PressButton(picker, cancel ? IDCANCEL : IDOK);
        expected.push_back(cancel ? "" : WideToUtf8(files[i]));
        ASSERT_TRUE(WaitUntil([&] { return GeometryAnswers() == expected.size(); }, kStepTimeoutMs))
            << "request " << i << " was not answered";
    }

    ASSERT_EQ(WaitForExit(editor), std::optional<DWORD>(0));
    const auto log = EditorLog();
    std::vector<std::string> answers;
    for (const auto* record : All(log, "GeometryCallback")) {
        answers.push_back(record->Field("text").value_or("<none>"));
    }
    EXPECT_EQ(answers, expected);
}

TEST_F(RequestsInARow, SecondClientWhilePickerIsOpenGetsItsFallbackWithinAboutASecond)
{
    const std::wstring part = scratch_.WriteFile(L"part.stl", "solid");
    WriteScript("request-geometry\nclose\n");
    ASSERT_NO_FATAL_FAILURE(StartHost(kRelease));
    ASSERT_NO_FATAL_FAILURE(RunCommand());
    const UniqueHandle editor = OpenEditorProcess();
    ASSERT_TRUE(editor);
    const HWND picker = WaitForFreshPicker();
    ASSERT_NE(picker, nullptr);
    const std::string pipeName = PipeNameOf(::GetProcessId(editor.Get()));
    ASSERT_EQ(pipeName.size(), 41u) << pipeName;

    // A client of our own: refused after its short wait for the busy pipe.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(RequestStlPathsOverPipe(pipeName), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - before;
    const std::chrono::milliseconds busyWait{kBusyPipeWaitMs};
    EXPECT_GE(waited, busyWait - 100ms);
    EXPECT_LT(waited, 4 * busyWait) << "about the client's wait for a busy pipe, not as long as the picker is open";

    // A second editor host program on the same pipe cannot announce its work
    // folder (it is told so), and its request opens its local dialog.
    {
        const std::wstring secondLog = scratch_ / L"second.log";
        scratch_.WriteFile(L"second.txt", "request-geometry\nclose\n");
        ScopedEnvironmentVariable script(kFramewrightScriptVariable, scratch_ / L"second.txt");
        ScopedEnvironmentVariable log(kFramewrightLogVariable, secondLog);
        ChildProcess second(DistFile("TorlaRigsmithWrapper.exe").wstring(),
                            L"--pipeName=\"" + Utf8ToWide(pipeName) + L"\"");
        ASSERT_TRUE(second.Started());
        const HWND warning = WaitForWindow(L"Torla Rigsmith", second.Id(), kStepTimeoutMs, L"#32770");
        ASSERT_NE(warning, nullptr) << "the second program did not say that it cannot announce its work folder";
        EXPECT_EQ(MessageBoxText(warning).rfind(L"Torla Rigsmith could not tell Mastercam where to put the STL files "
                                                L"it makes for the editor: cannot open the add-in's pipe",
                                                0),
                  0u)
            << testing::PrintToString(MessageBoxText(warning));
        PressButton(warning, IDOK);
        const HWND dialog = WaitForWindow(L"Open", second.Id(), kStepTimeoutMs, L"#32770");
        ASSERT_NE(dialog, nullptr) << "the second program's request did not fall back";
        PressButton(dialog, IDCANCEL);
        EXPECT_EQ(second.WaitForExit(kStepTimeoutMs), std::optional<DWORD>(0));
    }
    EXPECT_TRUE(::IsWindowVisible(picker)) << "the first request is still open";

    // The first request is answered as usual.
    ASSERT_TRUE(SetControlText(::GetDlgItem(picker, IDC_STL_BROWSE), part));
    PressButton(picker, IDOK);
    ASSERT_EQ(WaitForExit(editor), std::optional<DWORD>(0));
    const auto log = EditorLog();
    const auto answers = All(log, "GeometryCallback");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->Field("text"), std::optional<std::string>(WideToUtf8(part)));
}

} // namespace
