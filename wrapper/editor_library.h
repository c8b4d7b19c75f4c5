#pragma once

#include <string>

#include "common/status.h"
#include "wrapper/editor_library_api.h"

// What the editor is started with.
struct EditorLaunch {
    std::string machineDirectory;
    std::string preconfiguredMachines;
    int defaultUnit = 0;
    std::string language;
    CreateStlCallbackFn geometryCallback = nullptr;
    ExportMachineCallbackFn exportCallback = nullptr;
};

// Loads the editor library (from the library folder, else from the default
// install directory), registers the callbacks and runs the editor until the
// user closes it. Without the library or its run entry nothing is called, and
// the failure's sentence is the message for the user.
Status RunEditorLibrary(const EditorLaunch& launch);
