/*
 * Sets the field's defaults: saving, proposing bundle files.
 */
#include "wrapper/export_dialog/my_edit_browse_ctrl.h"

CMyEditBrowseCtrl::CMyEditBrowseCtrl()
{
    defaultExtension = L".TorlaSimBundle";
    filter = L"TorlaSimBundle Files (*.TorlaSimBundle)|*.TorlaSimBundle||";
    saveMode = true;
}
