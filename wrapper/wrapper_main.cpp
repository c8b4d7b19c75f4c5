/*
 * Entry point of the editor host. It builds the editor launch from installed machine folders, lets
 * command-line options override them, creates a private work folder and tells the add-in its path
 * over the pipe. It then runs the editor library with the STL and export callbacks and afterwards
 * deletes the folder. Failing to make or announce the folder only warns; the editor still runs.
 */
#include <windows.h>

#include <string>

#include "common/install_location.h"
#include "common/quilra_installation.h"
#include "common/quilra_releases.h"
#include "common/text_encoding.h"
#include "wrapper/editor_library.h"
#include "wrapper/export_callback.h"
#include "wrapper/geometry_callback.h"
#include "wrapper/geometry_pipe_client.h"
#include "wrapper/minimal_app.h"
#include "wrapper/program_state.h"
#include "wrapper/startup_settings.h"
#include "wrapper/user_messages.h"
#include "wrapper/work_folder.h"
#include "wrapper/wrapper_options.h"

namespace {

CMinimalApp theApp;

// What a session without a work folder known to the add-in means for the user.
constexpr wchar_t kNoGeneratedGeometry[] =
    L"STL files cannot be made from Mastercam's levels or selections in this session; existing STL files "
    L"can still be chosen. Close the editor and start it again from Mastercam to make them.";

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR commandLine, int /*show*/)
{
    // Returns 1 before any settings or folders exist, so nothing needs cleaning up.
    if (!theApp.InitInstance(instance)) {
        ::MessageBoxW(nullptr, L"Failed to initialize MFC!", kWrapperCaption, MB_OK);
        return 1;
    }
    // Kept in Program() so code outside this function can reach the module instance.
    Program().instance = instance;

    const std::string arguments = WideToUtf8(commandLine != nullptr ? commandLine : L"");
    const ConfigPaths configPaths = LoadConfigPaths(kFirstQuilraRelease, kLastQuilraRelease);

    EditorLaunch launch;
    launch.language = "en-US";
    launch.defaultUnit = 0;
    launch.machineDirectory = StartupMachineDirectory(configPaths);
    launch.preconfiguredMachines = PreconfiguredMachineList(configPaths, GetInstallDirectoryUtf8());

    // Options are applied after the defaults, so each option present replaces its default.
    const WrapperOptions options = ParseWrapperOptions(arguments);
    if (options.language) {
        launch.language = *options.language;
    }
    if (options.machineDirectory) {
        launch.machineDirectory = *options.machineDirectory;
    }
    if (options.defaultUnit) {
        launch.defaultUnit = *options.defaultUnit;
    }
    // Must be set before SendOutputFolderMessage below, which is given Program().pipeName.
    if (options.pipeName) {
        Program().pipeName = *options.pipeName;
    }

    // When no temporary folder fits a path, TemporaryFolder returns empty and CreateWorkFolder
    // fails with that reason.
    const Result<std::wstring> workFolder = CreateWorkFolder(TemporaryFolder());
    if (!workFolder) {
        ShowUserWarning(WithReason(L"Torla Rigsmith could not create its work folder in the temporary folder",
                                   workFolder.Status()) +
                        L"\n\n" + kNoGeneratedGeometry);
    } else if (const Status sent = SendOutputFolderMessage(Program().pipeName, WideToUtf8(*workFolder + L"\\"));
               !sent && options.pipeName) {
        // Started by the add-in, whose picker now has no folder to write into.
        // Without the option nobody asked for a channel: geometry comes from
        // the local file dialog, and nothing is generated.
        ShowUserWarning(WithReason(L"Torla Rigsmith could not tell Mastercam where to put the STL files it makes "
                                   L"for the editor",
                                   sent) +
                        L"\n\n" + kNoGeneratedGeometry);
    }

    ::SetDllDirectoryW(GetInstallDirectory().c_str());

    launch.geometryCallback = &CreateStlCallback;
    launch.exportCallback = &OnExportMachine;
    // An editor failure is shown, then execution still reaches the work folder removal.
    if (const Status ran = RunEditorLibrary(launch); !ran) {
        ShowUserError(ran.WideReason());
    }

    // Only a folder this run created is removed; a removal failure reaches only the debugger
    // output.
    if (workFolder) {
        if (const Status deleted = DeleteWorkFolder(*workFolder); !deleted) {
            ::OutputDebugStringW((L"Torla Rigsmith: " + deleted.WideReason()).c_str());
        }
    }
    // The exit code is 0 even when the editor failed; only initialization failure returns 1.
    return 0;
}
