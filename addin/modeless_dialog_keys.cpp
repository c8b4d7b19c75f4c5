/*
 * Gives modeless dialogs their keyboard handling, such as Tab and Enter, by hooking the thread's
 * message retrieval. Each ModelessDialogKeys adds its dialog to a per-thread list and installs its
 * own WH_GETMESSAGE hook. The hook offers each removed key message aimed at a listed dialog, or at
 * a child of one, to IsDialogMessageW. Destruction unhooks and drops the dialog from the list.
 */
#include "addin/modeless_dialog_keys.h"

#include <algorithm>
#include <vector>

namespace {

// The dialogs of this thread that the hook serves.
thread_local std::vector<HWND> t_dialogs;

LRESULT CALLBACK FilterDialogMessages(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    // Only messages being removed are handled; a PM_NOREMOVE peek would see the same message again
    // when it is later removed.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message >= WM_KEYFIRST &&
        message->message <= WM_KEYLAST) {
        for (HWND dialog : t_dialogs) {
            if ((message->hwnd == dialog || ::IsChild(dialog, message->hwnd)) &&
                ::IsDialogMessageW(dialog, message)) {
                // IsDialogMessageW has already acted on the key; WM_NULL keeps the caller's loop
                // from translating and dispatching it a second time.
                message->message = WM_NULL;
                break;
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

ModelessDialogKeys::ModelessDialogKeys(HWND dialog) : dialog_(dialog)
{
    t_dialogs.push_back(dialog_);
    hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, &FilterDialogMessages, nullptr, ::GetCurrentThreadId());
}

ModelessDialogKeys::~ModelessDialogKeys()
{
    if (hook_ != nullptr) {
        ::UnhookWindowsHookEx(hook_);
    }
    t_dialogs.erase(std::remove(t_dialogs.begin(), t_dialogs.end(), dialog_), t_dialogs.end());
}
