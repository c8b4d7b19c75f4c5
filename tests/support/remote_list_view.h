#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/unique_handle.h"

// A report-view list control of any process, this one included. List view
// messages carry pointers that the system does not copy between processes, so
// each item record is placed in the list's own process.
class RemoteListView {
public:
    explicit RemoteListView(HWND list);

    [[nodiscard]] bool IsUsable() const { return process_.IsValid(); }
    [[nodiscard]] int RowCount() const;
    [[nodiscard]] bool IsChecked(int row) const;
    // Ticks or clears the row's check box as the user does: scrolls the row
    // into view and clicks its box (a list that keeps no check marks of its
    // own, an owner-data list, takes nothing else). Returns once the list
    // shows the change; false when it did not.
    bool SetChecked(int row, bool checked) const;
    // Where a click lands on the row's box, in the list's client coordinates.
    [[nodiscard]] std::optional<POINT> CheckBoxPoint(int row) const;
    [[nodiscard]] std::wstring CellText(int row, int column) const;

private:
    [[nodiscard]] std::optional<RECT> ItemRect(int row, int part) const;

    HWND list_;
    UniqueHandle process_;
};
