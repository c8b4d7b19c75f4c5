#pragma once

#include "common/ui/file_browse_edit.h"

// A file field of the export dialog: its button opens a save dialog (asking
// before it overwrites) or an open dialog, proposing the field's text or the
// default file name. A bundle file field unless the dialog sets it otherwise.
class CMyEditBrowseCtrl : public FileBrowseEdit {
public:
    CMyEditBrowseCtrl();
};
