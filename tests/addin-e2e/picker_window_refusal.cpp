// Built into a test build of the add-in only: the thread that loads it (the
// host's user-interface thread, which later runs the add-in's command)
// refuses to create the STL picker's window, as a host that is out of window
// resources would. Every other window is made as usual.
#include <windows.h>

#include <string_view>

namespace {

constexpr std::wstring_view kPickerTitle = L"STL picker";

LRESULT CALLBACK RefusePickerWindow(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        if (create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName) && create->lpszName == kPickerTitle) {
            return 1;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Installed when the library is loaded, removed when it is unloaded.
class PickerWindowRefusal {
public:
    PickerWindowRefusal() : hook_(::SetWindowsHookExW(WH_CBT, &RefusePickerWindow, nullptr, ::GetCurrentThreadId()))
    {
    }
    ~PickerWindowRefusal()
    {
        if (hook_ != nullptr) {
            ::UnhookWindowsHookEx(hook_);
        }
    }
    PickerWindowRefusal(const PickerWindowRefusal&) = delete;
    PickerWindowRefusal& operator=(const PickerWindowRefusal&) = delete;

private:
    HHOOK hook_;
};

const PickerWindowRefusal refusal;

} // namespace
