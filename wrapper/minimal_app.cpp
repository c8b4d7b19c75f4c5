/*
 * Records the instance, registers the common control classes and makes the instance the current
 * resource module.
 */
#include "wrapper/minimal_app.h"

#include <commctrl.h>

#include "common/ui/resource_module.h"

bool CMinimalApp::InitInstance(HINSTANCE instance)
{
    instance_ = instance;
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = 0xFF;  // the classic control set
    // On failure the resource module is never set and the caller gets false.
    if (!::InitCommonControlsEx(&controls)) {
        return false;
    }
    SetCurrentResourceModule(instance);
    return true;
}
