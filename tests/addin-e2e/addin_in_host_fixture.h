#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "framewright_environment.h"
#include "framewright_log_format.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_registry_key.h"
#include "tests/support/wait_until.h"

inline constexpr DWORD kStepTimeoutMs = kPatienceMs;

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// The release's add-in in the stand-in host, with a drawing (a small one
// unless the test brings its own), the product installed from the build tree,
// and the scripted stand-in editor; the temporary folder, APPDATA, the
// editor's script and its log lie in a scratch folder. The host and the editor
// host programs it started end with the test.
class AddinInHostTest : public testing::Test {
protected:
    AddinInHostTest();
    AddinInHostTest(const std::wstring& drawingName, const std::string& drawingJson);
    void TearDown() override;

    void WriteScript(const std::string& lines) const { scratch_.WriteFile(L"script.txt", lines); }

    // Starts the host with the release's add-in of the install directory (or
    // the add-in given), in a current folder of its own, and waits for its window.
    void StartHost(int release, const std::wstring& addin = L"");
    // Runs the add-in's command as the host's button would and waits until it has returned.
    void RunCommand();
    // How many lines of the host's log read exactly so.
    [[nodiscard]] std::size_t HostLogCount(const std::string& line) const;
    // The editor host programs that the host started and that still run.
    [[nodiscard]] std::vector<DWORD> EditorProcesses() const;
    // The one editor host program that the host runs, opened for waiting.
    [[nodiscard]] UniqueHandle OpenEditorProcess() const;
    static std::optional<DWORD> WaitForExit(const UniqueHandle& process);

    // The picker once it is shown for a request that has not been touched yet
    // (its browse field is still empty); null when it did not come in time.
    [[nodiscard]] HWND WaitForFreshPicker(DWORD timeoutMs = kStepTimeoutMs) const;

    [[nodiscard]] std::vector<FramewrightLogRecord> EditorLog() const;
    static std::vector<const FramewrightLogRecord*> All(const std::vector<FramewrightLogRecord>& log,
                                                        const std::string& event);

    ScratchFolder scratch_;
    std::wstring temp_;
    std::wstring editorLog_;
    std::wstring hostLog_;
    std::wstring drawing_;
    // The host's current folder, which the editor host program inherits.
    std::wstring hostFolder_;
    ScratchRegistryKey install_;
    ScopedEnvironmentVariable tempVariable_;
    ScopedEnvironmentVariable tmpVariable_;
    ScopedEnvironmentVariable appDataVariable_;
    ScopedEnvironmentVariable scriptVariable_;
    ScopedEnvironmentVariable logVariable_;
    std::unique_ptr<ChildProcess> host_;
    HWND hostWindow_ = nullptr;
};

// Sets a control's text from another process, as typing would leave it.
bool SetControlText(HWND control, const std::wstring& text);
