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

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR commandLine, int /*show*/)
{
    if (!theApp.InitInstance(instance)) {
        ::MessageBoxW(nullptr, L"Failed to initialize MFC!", kWrapperCaption, MB_OK);
        return 1;
    }
    Program().instance = instance;

    const std::string arguments = WideToUtf8(commandLine != nullptr ? commandLine : L"");
    const ConfigPaths configPaths = LoadConfigPaths(kFirstQuilraRelease, kLastQuilraRelease);

    EditorLaunch launch;
    launch.language = "en-US";
    launch.defaultUnit = 0;
    launch.machineDirectory = StartupMachineDirectory(configPaths);
    launch.preconfiguredMachines = PreconfiguredMachineList(configPaths, GetInstallDirectoryUtf8());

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
    if (options.pipeName) {
        Program().pipeName = *options.pipeName;
    }

    const std::optional<std::wstring> workFolder = CreateWorkFolder(TemporaryFolder());
    if (workFolder) {
        SendOutputFolderMessage(Program().pipeName, WideToUtf8(*workFolder + L"\\"));
    } else {
        ShowUserWarning(L"Torla Rigsmith could not create its work folder in the temporary folder. "
                        L"STL files generated in Mastercam during this session are written to Mastercam's "
                        L"current folder and are not removed afterwards.");
    }

    ::SetDllDirectoryW(GetInstallDirectory().c_str());

    launch.geometryCallback = &CreateStlCallback;
    launch.exportCallback = &OnExportMachine;
    RunEditorLibrary(launch);

    if (workFolder && !DeleteWorkFolder(*workFolder)) {
        ::OutputDebugStringW(L"Torla Rigsmith: the work folder could not be removed completely");
    }
    return 0;
}
