#include "common/ui/file_browse_edit.h"

#include "common/ui/file_dialog.h"

void FileBrowseEdit::OnBrowse()
{
    FileDialogRequest request;
    request.owner = Edit();
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    const std::wstring text = startsFromFieldText ? Text() : std::wstring();
    request.initialName = text.empty() ? defaultFileName : text;
    const auto chosen = saveMode ? ShowSaveFileDialog(request) : ShowOpenFileDialog(request);
    if (chosen) {
        SetText(*chosen);
    }
}
