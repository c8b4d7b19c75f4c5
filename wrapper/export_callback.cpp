#include "wrapper/export_callback.h"

#include <windows.h>

#include "wrapper/export_dialog/export_dialog.h"
#include "wrapper/program_state.h"

void OnExportMachine(const char* machinePath)
{
    // The dialog's template is one of this program's resources, whatever
    // module the editor library has made current.
    ExportDialog dialog(Program().instance, machinePath != nullptr ? machinePath : "");
    dialog.DoModal(::GetDesktopWindow());
}
