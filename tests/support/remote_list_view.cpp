/*
 * Drives a list-view control by messages, whether it lives in this process or another. Messages
 * whose lParam points to a record go through a RemoteBlock: memory committed in the list's
 * process, written, passed by its remote address, read back and freed when the block goes out of
 * scope. Every query goes through Send, which gives up on a hung or slow list after five seconds
 * instead of blocking the test. SetChecked builds on IsChecked and CheckBoxPoint, which in turn
 * uses ItemRect and a hit test, so a click is sent only to a point the list confirms is the row's
 * box.
 */
#include "tests/support/remote_list_view.h"

#include <commctrl.h>

#include <cstddef>

#include "tests/support/wait_until.h"

namespace {

// Limit for each single message answer.
constexpr UINT kAnswerTimeoutMs = 5000;
// A click is handled when the list's thread comes to it; generous on a busy machine.
constexpr int kChangeTimeoutMs = 30000;
// Cell text longer than 1024 characters is truncated by the list.
constexpr int kCellTextCapacity = 1024;

// Memory committed in another process for the length of one message.
class RemoteBlock {
public:
    // The address is null when the allocation fails, which IsValid reports; the destructor then
    // frees nothing.
    RemoteBlock(HANDLE process, std::size_t size)
        : process_(process),
          address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
    {
    }
    ~RemoteBlock()
    {
        if (address_ != nullptr) {
            ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        }
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    [[nodiscard]] bool IsValid() const { return address_ != nullptr; }
    // An address in the other process, to be passed in messages, never dereferenced here.
    [[nodiscard]] char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(std::size_t offset, const void* bytes, std::size_t size) const
    {
        return ::WriteProcessMemory(process_, At(offset), bytes, size, nullptr) != FALSE;
    }
    bool Read(std::size_t offset, void* bytes, std::size_t size) const
    {
        return ::ReadProcessMemory(process_, At(offset), bytes, size, nullptr) != FALSE;
    }

private:
    HANDLE process_;
    void* address_;
};

// The answer is filled even on failure, then holding 0, so callers must check the returned flag.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer)
{
    DWORD_PTR result = 0;
    const bool sent = ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                                            &result) != 0;
    answer = static_cast<LRESULT>(result);
    return sent;
}

} // namespace

RemoteListView::RemoteListView(HWND list) : list_(list)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(list_, &processId);
    // Only memory rights are asked for. If opening fails, process_ is invalid, IsUsable is false
    // and each call that needs a block fails.
    process_.Reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
}

int RemoteListView::RowCount() const
{
    LRESULT count = 0;
    // Returns -1 when the message failed or timed out, never a count.
    return Send(list_, LVM_GETITEMCOUNT, 0, 0, count) ? static_cast<int>(count) : -1;
}

bool RemoteListView::IsChecked(int row) const
{
    LRESULT state = 0;
    // This message needs no pointer, so no block. A failed send leaves state 0, which reads as
    // unchecked.
    Send(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK, state);
    // State image 2 is the ticked box, 1 the empty one.
    return ((static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

std::optional<RECT> RemoteListView::ItemRect(int row, int part) const
{
    RemoteBlock block(process_.Get(), sizeof(RECT));
    RECT rect{};
    // LVM_GETITEMRECT takes the wanted part in left on input and overwrites the whole rectangle
    // with the answer.
    rect.left = part;
    LRESULT done = 0;
    if (!block.IsValid() || !block.Write(0, &rect, sizeof(rect)) ||
        !Send(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(0)), done) ||
        done == FALSE || !block.Read(0, &rect, sizeof(rect))) {
        return std::nullopt;
    }
    return rect;
}

std::optional<POINT> RemoteListView::CheckBoxPoint(int row) const
{
    LRESULT done = 0;
    // FALSE asks for the whole row to be shown. The answer is ignored, since the hit test below
    // catches a row still off screen.
    Send(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE, done);
    // In a report view the box sits between the row's left edge and its icon.
    const std::optional<RECT> bounds = ItemRect(row, LVIR_BOUNDS);
    const std::optional<RECT> icon = ItemRect(row, LVIR_ICON);
    if (!bounds || !icon) {
        return std::nullopt;
    }
    // For example, bounds left 0 and icon left 20 give x 10, and top 40 and bottom 58 give y 49.
    const POINT point{(bounds->left + icon->left) / 2, (bounds->top + bounds->bottom) / 2};

    RemoteBlock block(process_.Get(), sizeof(LVHITTESTINFO));
    LVHITTESTINFO hit{};
    hit.pt = point;
    LRESULT item = -1;
    // Unless the hit test puts the point on this very row's state icon, no point is returned, so
    // no click lands elsewhere.
    if (!block.IsValid() || !block.Write(0, &hit, sizeof(hit)) ||
        !Send(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(block.At(0)), item) ||
        !block.Read(0, &hit, sizeof(hit)) || static_cast<int>(item) != row ||
        (hit.flags & LVHT_ONITEM) != LVHT_ONITEMSTATEICON) {
        return std::nullopt;
    }
    return point;
}

bool RemoteListView::SetChecked(int row, bool checked) const
{
    // A click toggles the box, so a row already in the wanted state is left alone.
    if (IsChecked(row) == checked) {
        return true;
    }
    const std::optional<POINT> point = CheckBoxPoint(row);
    if (!point) {
        return false;
    }
    // Packs x into the low 16 bits and y into the high 16 bits.
    const LPARAM at = MAKELPARAM(point->x, point->y);
    if (::GetWindowThreadProcessId(list_, nullptr) == ::GetCurrentThreadId()) {
        // The list is this thread's: a posted click would wait for a message loop.
        ::SendMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(list_, WM_LBUTTONUP, 0, at);
        // Sent messages are handled before SendMessageW returns, so the new state can be read at
        // once.
        return IsChecked(row) == checked;
    }
    // Posted, as input arrives: the list may track the mouse after the press.
    ::PostMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list_, WM_LBUTTONUP, 0, at);
    return WaitUntil([&] { return IsChecked(row) == checked; }, kChangeTimeoutMs);
}

std::wstring RemoteListView::CellText(int row, int column) const
{
    // The text buffer follows the LVITEMW in the same block, so pszText must hold the remote
    // address, not a local one.
    constexpr std::size_t textOffset = sizeof(LVITEMW);
    RemoteBlock block(process_.Get(), textOffset + kCellTextCapacity * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<LPWSTR>(block.At(textOffset));
    item.cchTextMax = kCellTextCapacity;
    LRESULT length = 0;
    if (!block.IsValid() || !block.Write(0, &item, sizeof(item)) ||
        !Send(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(0)), length)) {
        return {};
    }
    // The answer is the count of characters copied without the terminator; a count of 0 gives an
    // empty string without a read.
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (length > 0 && !block.Read(textOffset, text.data(), text.size() * sizeof(wchar_t))) {
        return {};
    }
    return text;
}
