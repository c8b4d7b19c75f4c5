#include "addin/custom_browse_ctrl.h"

CustomBrowseCtrl::CustomBrowseCtrl()
{
    filter = L"STL Files (*.stl)|*.stl||";
    defaultExtension = L"stl";
    // The open dialog proposes no name, whatever the field holds.
    startsFromFieldText = false;
}
