/*
 * Gives the host its plain C entry points: m_version answers its version check, and m_main, under
 * this module's resources, starts the editor host program or brings its window to the front. Any
 * exception is turned into a debugger message. The program path, language and machine folder
 * matter only at the first command, because the shared state keeps them from then on.
 */
#include <windows.h>

#include "addin/addin_state.h"
#include "addin/generic_machines.h"
#include "addin/host_session.h"
#include "common/install_location.h"
#include "common/machine_directory.h"
#include "common/ui/resource_module.h"

namespace {

void LaunchEditor()
{
    const std::wstring installDirectory = GetInstallDirectory();
    ::SetDllDirectoryW(installDirectory.c_str());
    const std::wstring editorProgram = installDirectory + L"TorlaRigsmithWrapper.exe";
    const std::wstring languageTag = L"en-US";
    const std::wstring machineDirectory = DefaultMachineDirectory();
    const std::wstring genericMachines = installDirectory + L"Generic Machines\\";
    const std::wstring fallback = FallbackMachineDirectory();
    // Generic machines are copied in only when the default folder is the fallback one.
    if (!fallback.empty() && machineDirectory == fallback) {
        CopyMissingGenericMachines(genericMachines, machineDirectory);
    }

    AddinState& state = AddinState::Instance(editorProgram, languageTag, machineDirectory);
    if (state.EditorIsRunning()) {
        state.BringEditorToFront();
        return;
    }
    if (const Status started = state.StartEditor(HostIsMetric()); !started) {
        // The command stays silent in the host; the next command tries again.
        ::OutputDebugStringW((L"Torla Rigsmith: " + started.WideReason()).c_str());
    }
}

} // namespace

extern "C" {

int m_version(int hostVersion)
{
    return HostVersionAnswer(hostVersion);
}

int m_main(void* /*parameter*/)
{
    ScopedResourceModule resources(ModuleOfThisCode());
    try {
        LaunchEditor();
    } catch (...) {
        // Nothing may reach the host through its plain C entry point.
        ::OutputDebugStringW(L"Torla Rigsmith: the command could not be completed");
    }
    // The host gets 0 whether the editor started or not.
    return 0;
}

int m_open(void* /*parameter*/)
{
    return 0;
}

int RibbonGroupRigsmithLauncher(void* /*parameter*/)
{
    ScopedResourceModule resources(ModuleOfThisCode());
    return 0;
}

} // extern "C"
