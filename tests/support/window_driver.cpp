/*
 * Finds and drives top-level windows for tests. Each wait polls through WaitUntil, enumerating all
 * top-level windows on each try and keeping the first match. Text is read by messages with a time
 * limit, so a hung window cannot block the test, and buttons are pressed by posting WM_COMMAND.
 * WhenWindowAppears starts a thread that waits up to 20 seconds for a visible window of this
 * process with the given title and runs an action on it. Done, or the destructor, joins that
 * thread.
 */
#include "tests/support/window_driver.h"

#include <utility>

#include "tests/support/wait_until.h"

namespace {

// processId 0 matches any process and a null className any class; found stays null until a match.
struct Search {
    const std::wstring* title;
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // The title must match exactly; WindowText reads it with a time limit, so a hung window does
    // not stall the search.
    if ((search->processId != 0 && owner != search->processId) || WindowText(window) != *search->title) {
        return TRUE;
    }
    if (search->className != nullptr) {
        wchar_t name[256] = {};
        ::GetClassNameW(window, name, 256);
        if (std::wstring(name) != search->className) {
            return TRUE;
        }
    }
    search->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}

} // namespace

HWND WaitForWindow(const std::wstring& title, DWORD processId, DWORD timeoutMs, const wchar_t* className)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            Search search{&title, processId, className, nullptr};
            ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
            // Only the first match is checked for visibility. If it is hidden, the wait goes on
            // and the search repeats.
            found = search.found != nullptr && ::IsWindowVisible(search.found) ? search.found : nullptr;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND WaitForOwnedDialog(HWND owner, DWORD timeoutMs)
{
    struct OwnedSearch {
        HWND owner;
        HWND found;
    };
    HWND found = nullptr;
    WaitUntil(
        [&] {
            OwnedSearch search{owner, nullptr};
            ::EnumWindows(
                [](HWND window, LPARAM context) -> BOOL {
                    auto* s = reinterpret_cast<OwnedSearch*>(context);
                    wchar_t name[16] = {};
                    ::GetClassNameW(window, name, 16);
                    // "#32770" is the system dialog class, which message boxes also use; the owner
                    // check ties the dialog to the given window.
                    if (::GetWindow(window, GW_OWNER) == s->owner && std::wstring(name) == L"#32770" &&
                        ::IsWindowVisible(window)) {
                        s->found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs)
{
    return WaitUntil([window] { return !::IsWindow(window); }, timeoutMs);
}

bool WaitUntilIdle(HWND window, DWORD timeoutMs)
{
    // A sent message is handled only when the window's thread asks for
    // messages again: after the handler it was in has returned.
    DWORD_PTR ignored = 0;
    // The answer comes only once the thread has handled the null message, so true means it got
    // back to its message loop within the time limit.
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

std::wstring WindowText(HWND window)
{
    // At most 4095 characters are read. A timed-out or failed read leaves the buffer zeroed,
    // giving an empty string.
    wchar_t text[4096] = {};
    ::SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

std::wstring MessageBoxText(HWND box)
{
    return WindowText(::GetDlgItem(box, 0xFFFF));
}

void PressButton(HWND dialog, int id)
{
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

WhenWindowAppears::WhenWindowAppears(std::wstring title, std::function<void(HWND)> action, const wchar_t* className)
{
    // title and action are moved into the thread, so they outlive the caller's arguments.
    // className is only a pointer and must stay valid until the thread ends.
    thread_ = std::thread([this, title = std::move(title), action = std::move(action), className] {
        if (HWND window = WaitForWindow(title, ::GetCurrentProcessId(), 20000, className)) {
            action(window);
            // Set only after the action has returned, and never when no window appeared in time.
            done_ = true;
        }
    });
}

WhenWindowAppears::~WhenWindowAppears()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Blocks until the thread ends, which can take the full 20 seconds plus the action, then reports
// whether the action ran.
bool WhenWindowAppears::Done()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    return done_;
}
