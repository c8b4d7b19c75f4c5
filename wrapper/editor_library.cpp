/*
 * Loads the editor library, first by its name through the normal search and then from the fixed
 * install path. It hands the library the geometry callback, the export callback and a non-empty
 * machine list, where it exports setters for them, and then runs the editor. A missing library or
 * a missing run entry returns a failure before anything is called. The library is never freed.
 */
#include "wrapper/editor_library.h"

#include <windows.h>

namespace {

constexpr wchar_t kLibraryName[] = L"FramewrightDll.dll";
constexpr wchar_t kDefaultLibraryPath[] = L"C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\FramewrightDll.dll";

template <typename Function>
Function Export(HMODULE library, const char* name)
{
    // The detour through void* lets the FARPROC become any function pointer type; a missing export
    // gives nullptr.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

int TextLength(const std::string& text)
{
    // Text longer than INT_MAX bytes would not fit the int lengths the library takes.
    return static_cast<int>(text.size());
}

} // namespace

Status RunEditorLibrary(const EditorLaunch& launch)
{
    // The editor stays loaded for the rest of the process: its windows and
    // threads may outlive the run call by a little.
    HMODULE library = ::LoadLibraryW(kLibraryName);
    if (library == nullptr) {
        library = ::LoadLibraryW(kDefaultLibraryPath);
    }
    if (library == nullptr) {
        return Status::Failure(FailureKind::kSystem, "Failed to load FramewrightDll.dll");
    }
    const auto run = Export<RunFramewrightFn>(library, "RunFramewright");
    if (run == nullptr) {
        return Status::Failure(FailureKind::kSystem, "RunFramewright was not found in FramewrightDll.dll");
    }
    if (const auto setGeometry = Export<SetCreateStlFuncFn>(library, "SetCreateSTLFunc")) {
        setGeometry(launch.geometryCallback);
    }
    if (const auto setExport = Export<SetExportFuncFn>(library, "SetExportFunc")) {
        setExport(launch.exportCallback);
    }
    const auto setMachines = Export<SetPreconfiguredMachineDirectoryFn>(library, "SetPreconfiguredMachineDirectory");
    // An empty list is never passed, so the editor keeps whatever list it has of its own.
    if (setMachines != nullptr && !launch.preconfiguredMachines.empty()) {
        setMachines(launch.preconfiguredMachines.c_str(), TextLength(launch.preconfiguredMachines));
    }
    // The reserved text is an empty string with length 0 and the reserved pointer is null; success
    // is returned once the editor has been closed.
    run(launch.machineDirectory.c_str(), TextLength(launch.machineDirectory), "", 0, launch.defaultUnit,
        launch.language.c_str(), TextLength(launch.language), nullptr);
    return {};
}
