/*
 * Runs the STL picker's window on the test thread while each request waits on a second thread.
 * SetUp builds a hidden picker whose pick script cancels and points it at the output folder.
 * BeginRequest starts RequestStlPaths through std::async and pumps until the window shows. Answer,
 * EndedUnanswered and StillOpen pump messages while reading that request's future; Press, Tick and
 * SetText drive the dialog's controls. TearDown ends any request that no test collected before the
 * picker is released.
 */
#include "tests/addin/picker_fixture.h"

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "resources/addin_resource.h"
#include "tests/addin/standin_drawing.h"
#include "tests/support/remote_list_view.h"
#include "tests/support/wait_until.h"
#include "tests/support/window_driver.h"

void PickerTest::SetUp()
{
    // With this default script, an interactive selection cancels unless the test writes other
    // picks.
    UsePicks("cancel\n");
    picker_ = MakeStlPicker();
    ASSERT_TRUE(picker_->CreateHidden());
    picker_->SetOutputDirectory(Output());
}

void PickerTest::TearDown()
{
    // request_ stays valid until Returned calls get(), so only a request that no test collected is
    // shut down here.
    if (request_.valid()) {
        // A test that failed with the picker open must not leave the request hanging.
        picker_->Shutdown();
        // The picker is released only once the request's thread has returned.
        EXPECT_TRUE(PumpUntil([this] { return request_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }
    picker_.reset();
}

void PickerTest::UseDrawing(const std::string& json)
{
    OpenStandinDrawing(json);
}

void PickerTest::UsePicks(const std::string& lines)
{
    scratch_.WriteFile(L"picks.txt", lines);
}

bool PickerTest::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done() is tried before each drain, so a condition that is already true returns at once.
    // Between drains the thread sleeps up to 10 ms or until input arrives, because done() may turn
    // true on another thread without any message.
    while (!done()) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // The deadline is checked after the drain, so even a zero timeout dispatches what is
        // waiting before giving up.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PickerTest::PumpPending()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void PickerTest::BeginRequest()
{
    // The task holds its own copy of picker_, so TearDown's reset cannot destroy the picker under
    // a running call.
    request_ = std::async(std::launch::async, [picker = picker_] { return picker->RequestStlPaths(); });
    ASSERT_TRUE(PumpUntil([this] { return picker_->HasOpenRequest() && ::IsWindowVisible(picker_->Handle()); }))
        << "the picker was not shown";
}

std::optional<Result<std::wstring>> PickerTest::Returned(DWORD timeoutMs)
{
    // get() consumes the future, so a second call, or a call before BeginRequest, returns nothing.
    if (!request_.valid() ||
        !PumpUntil([this] { return request_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                   timeoutMs)) {
        return std::nullopt;
    }
    return request_.get();
}

std::optional<std::wstring> PickerTest::Answer(DWORD timeoutMs)
{
    std::optional<Result<std::wstring>> returned = Returned(timeoutMs);
    if (!returned || !returned->Ok()) {
        return std::nullopt;
    }
    // Only an Ok result is dereferenced, and its value is moved out.
    return std::move(**returned);
}

bool PickerTest::EndedUnanswered(DWORD timeoutMs)
{
    const std::optional<Result<std::wstring>> returned = Returned(timeoutMs);
    // A timeout also gives false, so only a request that returned without an answer counts.
    return returned && !returned->Ok();
}

bool PickerTest::StillOpen()
{
    // Pumping first lets close or answer messages already posted take effect before the checks.
    PumpPending();
    return request_.valid() && request_.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           picker_->HasOpenRequest() && ::IsWindowVisible(picker_->Handle());
}

std::optional<std::wstring> PickerTest::Press(int id, int answer)
{
    const HWND dialog = picker_->Handle();
    // The answerer stops once handled is set. SendMessageW returns only after the click handler,
    // and any modal box it opened, is done, so a click that shows no box ends the answerer with
    // box still null.
    std::atomic<bool> handled{false};
    std::optional<std::wstring> boxText;
    // The click runs on this thread, so a message box it shows is answered from another.
    std::thread answerer([&] {
        HWND box = nullptr;
        WaitUntil([&] { return handled || (box = WaitForOwnedDialog(dialog, 0)) != nullptr; });
        if (box == nullptr) {
            return;
        }
        // On a busy machine the box's thread may not answer the first read.
        WaitUntil([&] { return !(boxText = MessageBoxText(box))->empty(); }, 5000);
        PressButton(box, answer);
    });
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    handled = true;
    answerer.join();
    // Empty when the click showed no message box.
    return boxText;
}

void PickerTest::Tick(int row, bool ticked)
{
    EXPECT_TRUE(RemoteListView(Item(IDC_LEVEL_LIST)).SetChecked(row, ticked)) << "row " << row;
}

bool PickerTest::Ticked(int row) const
{
    return RemoteListView(Item(IDC_LEVEL_LIST)).IsChecked(row);
}

void PickerTest::SetText(int id, const std::wstring& text)
{
    ::SetWindowTextW(Item(id), text.c_str());
}

std::wstring PickerTest::Text(int id) const
{
    return WindowText(Item(id));
}

bool PickerTest::Enabled(int id) const
{
    return ::IsWindowEnabled(Item(id)) != FALSE;
}

int PickerTest::RowCount() const
{
    return ListView_GetItemCount(Item(IDC_LEVEL_LIST));
}
