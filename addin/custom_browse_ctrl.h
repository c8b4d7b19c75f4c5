#pragma once

#include "common/ui/file_browse_edit.h"

// The picker's STL file field: its button chooses one existing STL file.
class CustomBrowseCtrl : public FileBrowseEdit {
public:
    CustomBrowseCtrl();
};
