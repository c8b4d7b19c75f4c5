#include "addin/wheader_ctrl.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

// State images of a list with check boxes: 1 the empty box, 2 the ticked one.
constexpr UINT kUntickedImage = 1;
constexpr UINT kTickedImage = 2;

void CopyCellText(const std::wstring& text, LVITEMW& item)
{
    if (item.pszText == nullptr || item.cchTextMax <= 0) {
        return;
    }
    const std::size_t room = static_cast<std::size_t>(item.cchTextMax) - 1;
    const std::size_t length = std::min(text.size(), room);
    std::wmemcpy(item.pszText, text.data(), length);
    item.pszText[length] = L'\0';
}

} // namespace

void WHeaderCtrl::Attach(HWND list)
{
    list_ = list;
    // The check marks are the owner's: the control asks for them when it draws.
    ListView_SetCallbackMask(list_, LVIS_STATEIMAGEMASK);
}

int WHeaderCtrl::ClientWidth() const
{
    RECT client{};
    ::GetClientRect(list_, &client);
    return client.right - client.left;
}

int WHeaderCtrl::ColumnCount() const
{
    return Header_GetItemCount(ListView_GetHeader(list_));
}

void WHeaderCtrl::AddColumn(const std::wstring& title, int percent)
{
    const int width = ClientWidth();
    int columnWidth = width * percent / 100;
    if (percent < 0) {
        int used = 0;
        for (int i = 0; i < ColumnCount(); ++i) {
            used += ListView_GetColumnWidth(list_, i);
        }
        columnWidth = std::max(0, width - used);
    }
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = columnWidth;
    column.pszText = const_cast<wchar_t*>(title.c_str());
    ListView_InsertColumn(list_, ColumnCount(), &column);
}

void WHeaderCtrl::FillWidthWithLastColumn()
{
    const int count = ColumnCount();
    if (count == 0) {
        return;
    }
    int used = 0;
    for (int i = 0; i < count; ++i) {
        used += ListView_GetColumnWidth(list_, i);
    }
    const int last = ListView_GetColumnWidth(list_, count - 1);
    ListView_SetColumnWidth(list_, count - 1, std::max(0, last + ClientWidth() - used));
}

void WHeaderCtrl::ShowRows(std::vector<LevelRow>* rows)
{
    // Emptying first drops the control's selection and focus of the old rows.
    ListView_SetItemCountEx(list_, 0, 0);
    rows_ = rows;
    const int count = rows_ != nullptr ? static_cast<int>(std::min<std::size_t>(rows_->size(), INT_MAX)) : 0;
    if (count > 0) {
        ListView_SetItemCountEx(list_, count, 0);
        ListView_EnsureVisible(list_, 0, FALSE);
    }
}

int WHeaderCtrl::RowCount() const
{
    return ListView_GetItemCount(list_);
}

bool WHeaderCtrl::ToggleRow(int row)
{
    if (rows_ == nullptr || row < 0 || static_cast<std::size_t>(row) >= rows_->size()) {
        return false;
    }
    LevelRow& level = (*rows_)[static_cast<std::size_t>(row)];
    level.ticked = !level.ticked;
    ListView_RedrawItems(list_, row, row);
    return true;
}

bool WHeaderCtrl::ToggleRowAt(POINT point)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (ListView_HitTest(list_, &hit) < 0) {
        return false;
    }
    // Only the box itself ticks; a click on the texts just selects the row.
    if ((hit.flags & LVHT_ONITEM) != LVHT_ONITEMSTATEICON) {
        return false;
    }
    return ToggleRow(hit.iItem);
}

bool WHeaderCtrl::HandleNotify(const NMHDR& header, LRESULT& result, bool& ticksChanged)
{
    ticksChanged = false;
    if (header.hwndFrom != list_) {
        return false;
    }
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
        if (rows_ == nullptr || item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows_->size()) {
            return true;
        }
        const LevelRow& row = (*rows_)[static_cast<std::size_t>(item.iItem)];
        if ((item.mask & LVIF_TEXT) != 0) {
            CopyCellText(item.iSubItem == 1 ? std::to_wstring(row.number)
                         : item.iSubItem == 2 ? row.name
                                              : std::wstring(),
                         item);
        }
        if ((item.mask & LVIF_STATE) != 0 && (item.stateMask & LVIS_STATEIMAGEMASK) != 0) {
            item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                         INDEXTOSTATEIMAGEMASK(row.ticked ? kTickedImage : kUntickedImage);
        }
        return true;
    }
    // An owner-data list neither keeps nor changes check marks itself (Wine's
    // does not even tell its parent of a click on the box): the click and the
    // space key tick here. The control's own item-change notices are not
    // read for ticks, so no click can count twice.
    case NM_CLICK:
        ticksChanged = ToggleRowAt(reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction);
        return ticksChanged;
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_SPACE) {
            ticksChanged = ToggleRow(ListView_GetNextItem(list_, -1, LVNI_FOCUSED));
        }
        return ticksChanged;
    case LVN_ODFINDITEMW:
        // Typing is no search here (the first column is the check box): no row found.
        result = -1;
        return true;
    default:
        return false;
    }
}
