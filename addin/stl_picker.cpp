/*
 * Runs the STL picker, a modeless dialog that is shown only while it serves a request. A waiting
 * thread calls RequestStlPaths, which stores a PickerRequest in pending_ and posts kTakeRequest.
 * The window thread then fills the level list and shows the window. OK, Cancel, Shutdown or the
 * window's destruction ends the request and wakes the waiter. requestMutex_ guards pending_,
 * shutDown_ and requestWindow_, which both threads touch. shown_, levels_ and the selection are
 * read and changed by the window's handlers. DecideOk does the checks and writing for OK through
 * the two adapters defined here.
 */
#include "addin/stl_picker.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <optional>
#include <utility>

#include "addin/host_geometry.h"
#include "addin/modeless_dialog_keys.h"
#include "common/path_probe.h"
#include "common/system_error_text.h"
#include "resources/addin_resource.h"

namespace {

// Posted to the window by the waiting thread: take the request and show it.
constexpr UINT kTakeRequest = WM_APP + 0x51;
// Posted by the deleter from MakeStlPicker, so that the picker is destroyed on the thread that
// owns its window.
constexpr UINT kDeleteOnWindowThread = WM_APP + 0x52;
// Posted by Shutdown: the request has ended without an answer; hide.
constexpr UINT kLetRequestGo = WM_APP + 0x53;

// OK's files are written by the host and tested on the file system.
class HostGeometryForPicker final : public PickerHost {
public:
    StlWriteResult WriteSelection(const std::vector<std::int32_t>& entityNumbers, const std::wstring& path,
                                  double tolerance, std::uint32_t& colour) override
    {
        return WriteSelectionStl(entityNumbers, path, tolerance, colour);
    }
    StlWriteResult WriteLevel(std::int32_t level, const std::wstring& path, double tolerance,
                              std::uint32_t& colour) override
    {
        return WriteLevelStl(level, path, tolerance, colour);
    }
    // The :: reaches the free function of the same name, not this override.
    bool IsExistingRegularFile(const std::wstring& path) override { return ::IsExistingRegularFile(path); }
};

// OK speaks to the user in message boxes owned by the picker.
class MessageBoxPrompt final : public PickerPrompt {
public:
    // Keeps a reference to the dialog, so the prompt must not outlive it; OnOK creates both prompt
    // and call within one scope.
    explicit MessageBoxPrompt(const Dialog& dialog) : dialog_(dialog) {}
    void Tell(const std::wstring& text) override { dialog_.ShowMessage(text, MB_OK); }
    void Warn(const std::wstring& text) override { dialog_.ShowMessage(text, MB_OK | MB_ICONWARNING); }
    bool AskYesNo(const std::wstring& text) override
    {
        return dialog_.ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }

private:
    const Dialog& dialog_;
};

} // namespace

STLPicker::STLPicker() : Dialog(IDD_STL_PICKER) {}

STLPicker::~STLPicker()
{
    // Shutdown first ends any wait, then the key hook is removed before the window it serves is
    // destroyed.
    Shutdown();
    keys_.reset();
    DestroyWindow();
}

bool STLPicker::CreateHidden()
{
    // The host need not have loaded the list view's window class.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // With the desktop as parent, the picker is a top-level window tied to no host window.
    return Create(::GetDesktopWindow());
}

bool STLPicker::OnInitDialog()
{
    ::SetForegroundWindow(Handle());
    // Installed here because the dialog's handle exists only from initialisation on.
    keys_ = std::make_unique<ModelessDialogKeys>(Handle());

    const HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A negative height asks for a character height in pixels: 14 points at 96 pixels per inch
    // gives -lround(14 * 96 / 72) = -19. The font is kept in headingFont_ because WM_SETFONT does
    // not take it over.
    headingFont_.Reset(::CreateFontW(-static_cast<int>(std::lround(14.0 * pixelsPerInch / 72.0)), 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, L"Segoe UI"));
    for (int heading : {IDC_HEADING_FILE, IDC_HEADING_LEVELS, IDC_HEADING_SELECT}) {
        ::SendMessageW(Item(heading), WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_.Get()), TRUE);
    }

    browse_.Attach(*this, IDC_STL_BROWSE);
    levelList_.Attach(Item(IDC_LEVEL_LIST));
    levelList_.AddColumn(L"Select", 10);
    levelList_.AddColumn(L"Number", 14);
    levelList_.AddColumn(L"Name", -1);
    const HWND list = levelList_.Handle();
    ::SetWindowLongPtrW(list, GWL_STYLE, (::GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_EDITLABELS) | LVS_SHOWSELALWAYS);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                                        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    levelList_.FillWidthWithLastColumn();

    wchar_t tolerance[32] = {};
    // Shows the default tolerance with four decimals, "0.1000".
    std::swprintf(tolerance, 32, L"%.4lf", 0.1);
    SetItemText(IDC_TOLERANCE, tolerance);

    std::lock_guard lock(requestMutex_);
    // Published last and under the lock, so RequestStlPaths posts only to a window whose controls
    // are ready.
    requestWindow_ = Handle();
    return true;
}

void STLPicker::SetOutputDirectory(const std::wstring& directory)
{
    std::lock_guard lock(outputMutex_);
    outputDirectory_ = directory;
}

std::wstring STLPicker::OutputDirectory() const
{
    std::lock_guard lock(outputMutex_);
    return outputDirectory_;
}

bool STLPicker::HasOpenRequest() const
{
    // True only while a request is shown and has been neither answered nor abandoned. Another
    // thread can abandon it at any time, so the handlers test again after steps that may take a
    // while.
    return shown_ && shown_->IsOpen();
}

// Runs on the waiting thread, never the window thread, and blocks until the request is answered or
// abandoned.
Result<std::wstring> STLPicker::RequestStlPaths()
{
    auto request = std::make_shared<PickerRequest>();
    {
        std::lock_guard lock(requestMutex_);
        if (shutDown_) {
            return Status::Failure(FailureKind::kUnexpected, "the STL picker has been stopped");
        }
        // One request at a time: pending_ stays set from the post until Wait returns.
        if (pending_) {
            return Status::Failure(FailureKind::kUnexpected, "the STL picker is serving another request");
        }
        if (requestWindow_ == nullptr) {
            return Status::Failure(FailureKind::kUnexpected, "the STL picker has no window");
        }
        // The post happens under the lock, before pending_ is set; TakeRequest takes the same
        // lock, so it always finds pending_ already stored. When the post fails, pending_ stays
        // empty.
        if (!::PostMessageW(requestWindow_, kTakeRequest, 0, 0)) {
            return Status::Failure(FailureKind::kUnexpected,
                                   "the STL picker's window cannot take the request: " +
                                       SystemErrorText(::GetLastError()));
        }
        pending_ = request;
    }
    // Waits without the lock, so Shutdown and WM_DESTROY can read pending_ and abandon it.
    std::optional<std::wstring> answer = request->Wait();
    {
        std::lock_guard lock(requestMutex_);
        // Lets the next request in; shown_ may still hold this request, which the shared ownership
        // keeps alive.
        pending_.reset();
    }
    if (!answer) {
        return Status::Failure(FailureKind::kUnexpected, "the STL picker was stopped before the user answered");
    }
    return std::move(*answer);
}

// May run on any thread. shutDown_ refuses later requests, and the pending request is abandoned at
// once so the waiter returns. The window is told to hide by a message because shown_ belongs to
// its thread.
void STLPicker::Shutdown()
{
    std::shared_ptr<PickerRequest> request;
    HWND window = nullptr;
    {
        std::lock_guard lock(requestMutex_);
        shutDown_ = true;
        request = pending_;
        window = requestWindow_;
    }
    if (request) {
        request->Abandon();
    }
    if (window != nullptr) {
        ::PostMessageW(window, kLetRequestGo, 0, 0);
    }
}

void STLPicker::TakeRequest()
{
    std::shared_ptr<PickerRequest> request;
    {
        std::lock_guard lock(requestMutex_);
        request = pending_;
    }
    // A repeated or late kTakeRequest is ignored: nothing pending, a request already ended, or the
    // one already shown.
    if (!request || !request->IsOpen() || request == shown_) {
        return;
    }
    shown_ = std::move(request);
    SetUpForRequest();
    // The waiter may have been told to stop while the list was filled.
    if (!HasOpenRequest()) {
        LetRequestGo();
        return;
    }
    Reveal();
}

void STLPicker::SetUpForRequest()
{
    EnableItem(IDC_LEVEL_LIST, false);
    EnableItem(IDC_TOLERANCE, false);
    SetItemText(IDC_SELECTION_COUNT, L"");
    selectedEntities_.clear();
    // The list view is handed a pointer to levels_, so it gets null before the vector is cleared
    // and the address again only once the vector is filled.
    levelList_.ShowRows(nullptr);
    levels_.clear();
    LevelList listed = ListLevels();
    levels_.reserve(listed.size());
    for (auto& [number, name] : listed) {
        // Every listed level starts unticked.
        levels_.push_back({number, std::move(name), false});
    }
    levelList_.ShowRows(&levels_);
    // Enabled only when the drawing has levels; the tolerance stays disabled until
    // ApplyToleranceRule finds something to triangulate.
    EnableItem(IDC_LEVEL_LIST, !levels_.empty());
    browse_.SetText(L"");
    SetItemText(IDC_SELECTION_NAME, L"");
    EnableItem(IDC_SELECTION_NAME, false);
}

void STLPicker::Reveal()
{
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
}

void STLPicker::LetRequestGo()
{
    // Called once the request has already ended, so this only drops the window's reference and
    // hides.
    shown_.reset();
    ::ShowWindow(Handle(), SW_HIDE);
}

void STLPicker::AnswerRequest(std::wstring pathList)
{
    // Moving and then resetting leaves shown_ empty, so HasOpenRequest is false before the waiter
    // wakes.
    const std::shared_ptr<PickerRequest> request = std::move(shown_);
    shown_.reset();
    // The editor waits for the answer, not for the window: answer first. Hiding
    // can take its time (without a window manager Wine waits up to two seconds
    // for the window to be withdrawn), and the next request's message is only
    // taken after this handler, so it always finds the window hidden.
    if (request) {
        // Returns false when Shutdown abandoned the request first; the window hides either way.
        request->Answer(std::move(pathList));
    }
    ::ShowWindow(Handle(), SW_HIDE);
}

void STLPicker::ApplyToleranceRule()
{
    const bool anyTicked = std::any_of(levels_.begin(), levels_.end(), [](const LevelRow& row) { return row.ticked; });
    // Tolerance matters only when something will be triangulated: a selection, or at least one
    // ticked level.
    EnableItem(IDC_TOLERANCE, !selectedEntities_.empty() || anyTicked);
}

void STLPicker::SelectInDrawing()
{
    if (!HasOpenRequest()) {
        return;
    }
    ::ShowWindow(Handle(), SW_HIDE);
    // The window is hidden while the user picks in the host drawing; a new pick replaces the
    // previous selection.
    selectedEntities_ = SelectInHost();
    if (selectedEntities_.empty()) {
        SetItemText(IDC_SELECTION_COUNT, L"");
        EnableItem(IDC_SELECTION_NAME, false);
    } else {
        wchar_t count[64] = {};
        // The size is cast to int for %d; when nothing is picked the text is cleared instead of
        // showing 0.
        std::swprintf(count, 64, L"%d entities selected", static_cast<int>(selectedEntities_.size()));
        SetItemText(IDC_SELECTION_COUNT, count);
        EnableItem(IDC_SELECTION_NAME, true);
    }
    ApplyToleranceRule();
    // The request may have ended while the user was picking in the host.
    if (HasOpenRequest()) {
        Reveal();
    } else {
        LetRequestGo();
    }
}

void STLPicker::OnOK()
{
    // Only an open request is answered, once; an OK that comes while one is
    // being decided (its message box pumps messages) is the same press.
    if (!HasOpenRequest() || deciding_) {
        return;
    }
    deciding_ = true;
    const PickerChoice choice{OutputDirectory(), selectedEntities_, ItemText(IDC_SELECTION_NAME),
                              ItemText(IDC_TOLERANCE), browse_.Text()};
    HostGeometryForPicker host;
    MessageBoxPrompt prompt(*this);
    std::optional<std::wstring> answer = DecideOk(choice, levels_, host, prompt);
    deciding_ = false;
    // Tested again because Shutdown or WM_DESTROY can end the request while a message box is open;
    // an answer to a request that has ended is dropped.
    if (answer && HasOpenRequest()) {
        AnswerRequest(std::move(*answer));
    }
}

// Cancel answers with an empty path list.
void STLPicker::OnCancel()
{
    // Also closing from the caption. Without an open request it only hides.
    AnswerRequest(std::wstring());
}

bool STLPicker::OnCommand(int id, int code, HWND /*control*/)
{
    if (id == IDC_SELECT && code == BN_CLICKED) {
        SelectInDrawing();
        return true;
    }
    return false;
}

bool STLPicker::OnNotify(const NMHDR& header, LRESULT& result)
{
    bool ticksChanged = false;
    // Notifications the level list does not handle go on to default processing; ticksChanged
    // reports a change of checkbox.
    if (!levelList_.HandleNotify(header, result, ticksChanged)) {
        return false;
    }
    if (ticksChanged) {
        ApplyToleranceRule();
    }
    return true;
}

bool STLPicker::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/, INT_PTR& result)
{
    switch (message) {
    case kTakeRequest:
        TakeRequest();
        result = TRUE;
        return true;
    case kLetRequestGo:
        // Hides only when no open request is shown, so a late message does not hide a request that
        // is still being answered.
        if (!HasOpenRequest()) {
            LetRequestGo();
        }
        result = TRUE;
        return true;
    case WM_DESTROY: {
        // Nothing can be answered without the window: end the wait now.
        std::shared_ptr<PickerRequest> request;
        {
            std::lock_guard lock(requestMutex_);
            // Cleared first so no later request posts to a window being destroyed; abandoning the
            // pending wait makes RequestStlPaths return its failure.
            requestWindow_ = nullptr;
            request = pending_;
        }
        if (request) {
            request->Abandon();
        }
        shown_.reset();
        // False lets the message go on to the dialog's own handling, as for unhandled messages.
        return false;
    }
    case kDeleteOnWindowThread:
        delete this;
        return true;
    default:
        return false;
    }
}

// The deleter runs wherever the last reference drops. On the creating thread, or when there is no
// window or the post fails, it deletes at once. On another thread it posts kDeleteOnWindowThread,
// so the destructor's hook removal and DestroyWindow run on the window's thread.
std::shared_ptr<STLPicker> MakeStlPicker()
{
    const DWORD windowThread = ::GetCurrentThreadId();
    auto* picker = new STLPicker();
    return std::shared_ptr<STLPicker>(picker, [windowThread](STLPicker* p) {
        if (::GetCurrentThreadId() != windowThread && p->Handle() != nullptr &&
            ::PostMessageW(p->Handle(), kDeleteOnWindowThread, 0, 0)) {
            return;
        }
        delete p;
    });
}
