/*
 * Shows the editor's window for one run: a list of machine documents found in the session's
 * folders, buttons that call the host's geometry and export callbacks, and a read-only box holding
 * the last geometry answer. RunMachineListWindow keeps a WindowState on its stack and passes its
 * address through CreateWindowExW. WM_CREATE stores that address in the window's user data, where
 * the window procedure finds it again. Messages are pumped until WM_DESTROY sets the state's
 * closed flag. The window class is registered only while that call lasts, through
 * WindowClassRegistration.
 */
#include "machine_list_window.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "call_log.h"
#include "editor_run_end.h"
#include "framewright_window_ids.h"
#include "host_callbacks.h"
#include "machine_listing.h"
#include "common/text_encoding.h"

namespace {

// session must outlive the window. machines is kept in the same order as the list box rows, so a
// row index indexes it directly.
struct WindowState {
    const EditorSession* session = nullptr;
    std::vector<std::wstring> machines;
    bool closed = false;
};

// Asks for the module that contains this very function, so the class and controls belong to this
// library rather than to the host's executable. The reference count is left unchanged, so nothing
// needs to be freed.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// box holds left, top, right and bottom in client pixels, and the size is derived from them: {12,
// 238, 172, 266} is 160 by 28. The id goes in through the menu parameter, which is how WM_COMMAND
// and GetDlgItem identify the control.
void AddControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, RECT box)
{
    const HWND control = ::CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                           box.right - box.left, box.bottom - box.top, parent,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

void CreateControls(HWND window, const WindowState& state)
{
    // The boxes fit the 624 by 384 client area that RunMachineListWindow asks for.
    AddControl(window, L"STATIC", L"Machines", 0, 0, {12, 10, 612, 26});
    AddControl(window, L"LISTBOX", L"",
               WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kMachineListId,
               {12, 28, 612, 228});
    AddControl(window, L"BUTTON", L"Request geometry", WS_TABSTOP | BS_PUSHBUTTON, kRequestGeometryButtonId,
               {12, 238, 172, 266});
    AddControl(window, L"BUTTON", L"Export", WS_TABSTOP | BS_PUSHBUTTON, kExportButtonId, {182, 238, 302, 266});
    AddControl(window, L"BUTTON", L"Close", WS_TABSTOP | BS_PUSHBUTTON, kCloseButtonId, {492, 238, 612, 266});
    AddControl(window, L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
               kGeometryAnswerId, {12, 276, 612, 346});
    AddControl(window, L"STATIC", state.machines.empty() ? L"No machine documents found." : L"", 0, kStatusTextId,
               {12, 354, 612, 372});

    // Machine paths are long: let the list scroll sideways to the end of the longest.
    const HWND list = ::GetDlgItem(window, kMachineListId);
    // Text is measured with the same stock font the list draws with, or the widths would not match
    // what is shown. The previous font is put back before the context is released.
    const HDC context = ::GetDC(list);
    const HGDIOBJ previousFont = ::SelectObject(context, ::GetStockObject(DEFAULT_GUI_FONT));
    LONG widest = 0;
    for (const std::wstring& machine : state.machines) {
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(machine.c_str()));
        SIZE extent{};
        ::GetTextExtentPoint32W(context, machine.c_str(), static_cast<int>(machine.size()), &extent);
        widest = std::max(widest, extent.cx);
    }
    ::SelectObject(context, previousFont);
    ::ReleaseDC(list, context);
    ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
}

void OnRequestGeometry(HWND window, const WindowState& state)
{
    // A missing callback also reaches this point: RequestGeometry logs it and answers empty, so
    // the box is cleared. The status then checks the callback first and the terminator second.
    const GeometryAnswer answer = RequestGeometry(state.session->geometryCallback);
    ::SetDlgItemTextW(window, kGeometryAnswerId, Utf8ToWide(answer.text).c_str());
    ::SetDlgItemTextW(window, kStatusTextId,
                      state.session->geometryCallback == nullptr ? L"No geometry callback was registered."
                      : answer.terminated                        ? L"Geometry answered."
                                                                 : L"The answer did not fit into the buffer.");
}

void OnExport(HWND window, const WindowState& state)
{
    const LRESULT selected = ::SendDlgItemMessageW(window, kMachineListId, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL answers LB_ERR (-1) when no row is selected. The upper bound also refuses a row
    // that has no matching path.
    if (selected < 0 || static_cast<size_t>(selected) >= state.machines.size()) {
        ::SetDlgItemTextW(window, kStatusTextId, L"Select a machine to export.");
        return;
    }
    // The path goes to the host as UTF-8. The status is set only after the callback returns.
    ExportMachine(state.session->exportCallback, WideToUtf8(state.machines[static_cast<size_t>(selected)]));
    ::SetDlgItemTextW(window, kStatusTextId, L"Export finished.");
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_CREATE find no user data, so state is null, which is why
    // WM_COMMAND and WM_DESTROY test it.
    auto* state = reinterpret_cast<WindowState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE:
        // lpCreateParams is the &state that RunMachineListWindow passed to CreateWindowExW.
        state = static_cast<WindowState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        CreateControls(window, *state);
        return 0;
    case WM_COMMAND:
        if (state != nullptr && HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case kRequestGeometryButtonId:
                OnRequestGeometry(window, *state);
                return 0;
            case kExportButtonId:
                OnExport(window, *state);
                return 0;
            case kCloseButtonId:
            // IDCANCEL is handled the same way as the Close button.
            case IDCANCEL:
                ::DestroyWindow(window);
                return 0;
            }
        }
        break;
    case WM_DESTROY:
        if (state != nullptr) {
            // Setting closed is what ends the loop in RunMachineListWindow.
            state->closed = true;
        }
        // A button pressed through SendMessage from another thread never makes
        // GetMessage return; a posted message does.
        ::PostMessageW(nullptr, WM_NULL, 0, 0);
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The class is registered for one run only: a host may unload this library,
// and a class left behind would point at code that is gone.
class WindowClassRegistration {
public:
    WindowClassRegistration()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = ThisModule();
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kFramewrightWindowClass;
        // registered_ stays false when RegisterClassExW fails, for example when a class of that
        // name is still registered. In that case no window is created.
        registered_ = ::RegisterClassExW(&windowClass) != 0;
    }
    ~WindowClassRegistration()
    {
        // Only a class this object registered is unregistered.
        if (registered_) {
            ::UnregisterClassW(kFramewrightWindowClass, ThisModule());
        }
    }
    WindowClassRegistration(const WindowClassRegistration&) = delete;
    WindowClassRegistration& operator=(const WindowClassRegistration&) = delete;

    [[nodiscard]] bool Registered() const { return registered_; }

private:
    bool registered_ = false;
};

} // namespace

std::string RunMachineListWindow(const EditorSession& session)
{
    WindowState state;
    state.session = &session;
    // The machine directory is listed first and the preconfigured folders after it. Each folder's
    // documents are sorted, and repeated paths are dropped.
    state.machines = ListMachineDocuments(MachineFolders(session.machineDirectory, session.preconfiguredFolders));

    const WindowClassRegistration registration;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // frame starts as the wanted client size, and AdjustWindowRectEx grows it to the outer size
    // for this style, so the client area matches the control layout.
    RECT frame{0, 0, 624, 384};
    ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    const HWND window = registration.Registered()
                            ? ::CreateWindowExW(0, kFramewrightWindowClass, kFramewrightWindowTitle, style,
                                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                                frame.bottom - frame.top, nullptr, nullptr, ThisModule(), &state)
                            : nullptr;
    // A failed registration or creation is logged with GetLastError, and the run ends without a
    // window.
    if (window == nullptr) {
        AppendToCallLog(FramewrightLogRecord{"WindowError", {}}.Add("error", std::to_string(::GetLastError())));
        return kEndedWithoutWindow;
    }
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);

    MSG message{};
    while (!state.closed) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // Zero means WM_QUIT was taken from the queue. The window is destroyed and the quit is
        // posted again, so the host's own loop also sees it and ends.
        if (got == 0) {
            ::DestroyWindow(window);
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // A negative result is an error. The window is destroyed and the loop is left.
        if (got < 0) {
            ::DestroyWindow(window);
            break;
        }
        // IsDialogMessageW gives Tab movement between the WS_TABSTOP controls and keyboard presses
        // of the buttons.
        if (!::IsDialogMessageW(window, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // This is returned on every path through the loop, including WM_QUIT and a GetMessage error.
    return kEndedByWindowClose;
}
