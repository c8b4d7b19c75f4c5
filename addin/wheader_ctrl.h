#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "addin/picker_rules.h"

// The picker's level list: a report-view list control with check boxes whose
// rows keep their order (the header does not sort). It is an owner-data list:
// the rows and their check marks stay in the owner's vector, and the control
// asks for the cells it draws, so filling it takes the same time for ten rows
// as for fifty thousand.
class WHeaderCtrl {
public:
    // The control must have been made with LVS_OWNERDATA.
    void Attach(HWND list);
    [[nodiscard]] HWND Handle() const noexcept { return list_; }

    // Adds a left-aligned column of percent of the client width; a negative
    // percentage takes what the columns before it leave.
    void AddColumn(const std::wstring& title, int percent);
    // Widens the last column so that the columns fill the list exactly.
    void FillWidthWithLastColumn();

    // Shows these rows from the top; the vector must stay in place until
    // ShowRows is called again (with null for none).
    void ShowRows(std::vector<LevelRow>* rows);
    [[nodiscard]] int RowCount() const;

    // Handles a notification the list sent to its parent: the texts and check
    // marks it draws, and a tick given by a click on a row's box or by the
    // space key. True when it was handled; `ticksChanged` tells whether a
    // row was ticked or unticked.
    bool HandleNotify(const NMHDR& header, LRESULT& result, bool& ticksChanged);

private:
    [[nodiscard]] int ClientWidth() const;
    [[nodiscard]] int ColumnCount() const;
    bool ToggleRow(int row);
    bool ToggleRowAt(POINT point);

    HWND list_ = nullptr;
    std::vector<LevelRow>* rows_ = nullptr;
};
