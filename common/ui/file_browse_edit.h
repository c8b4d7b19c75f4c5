#pragma once

#include <string>

#include "common/ui/browse_edit.h"

// A browse field whose button chooses one file in the system's file dialog:
// an open dialog, or a save dialog that asks before it overwrites. The chosen
// full path replaces the field's text; cancelling leaves the text as it was.
// The add-in's and the export dialog's file fields are this class with their
// own settings.
class FileBrowseEdit : public BrowseEdit {
public:
    void OnBrowse() override;

    // The dialog's proposed name: the field's text (when startsFromFieldText is
    // set and the field is not empty), else this.
    std::wstring defaultFileName;
    // Added to a name the user types without one; with or without its ".".
    std::wstring defaultExtension;
    // Pairs of description and pattern separated by "|", closed by "||".
    std::wstring filter;
    bool saveMode = false;
    bool startsFromFieldText = true;
};
