/*
 * Drives the dialog layer through real windows. ScriptedDialogWith loads IDD_TEST_DIALOG, attaches
 * its browse field in OnInitDialog and posts kRunScript to itself. Each test's script therefore
 * runs inside the dialog's own message loop, where it clicks, types and ends the dialog. The test
 * then checks what the handlers recorded once DoModal returns. When a second modal window opens, a
 * system file dialog or a message box, another thread answers it while the script's thread waits
 * in the click or call. The last test checks the filter and multi-selection text helpers without
 * any window.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/ui/browse_edit.h"
#include "common/ui/dialog.h"
#include "common/ui/file_browse_edit.h"
#include "common/ui/file_dialog.h"
#include "common/ui/resource_module.h"
#include "tests/common/ui/test_dialog_ids.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_driver.h"

namespace {

// WM_APP and above are left to applications, so this cannot clash with a system or control
// message.
constexpr UINT kRunScript = WM_APP + 1;

// Each press of the browse button is counted and puts a fixed path in the field, so tests can tell
// the click reached OnBrowse.
class CountingBrowse : public BrowseEdit {
public:
    void OnBrowse() override
    {
        ++presses;
        SetText(L"C:\\chosen.stl");
    }
    int presses = 0;
};

// Runs a scripted action from inside its own message loop, once it is up.
template <typename BrowseField>
class ScriptedDialogWith : public Dialog {
public:
    ScriptedDialogWith() : Dialog(IDD_TEST_DIALOG) {}
    // Run once, when kRunScript arrives. When empty, that message is not handled and the dialog
    // just waits for input.
    std::function<void(ScriptedDialogWith&)> script;
    BrowseField browse;
    int oks = 0;
    bool cancelled = false;
    // False keeps the dialog open after OK, so a script can press more buttons and the test can
    // count oks.
    bool okEndsDialog = true;

protected:
    bool OnInitDialog() override
    {
        // The field is attached before the script message is posted. Posting instead of running
        // the script here lets WM_INITDIALOG finish, so the script meets a fully set-up dialog
        // inside its running loop.
        browse.Attach(*this, IDC_TEST_BROWSE);
        ::PostMessageW(Handle(), kRunScript, 0, 0);
        return true;
    }
    void OnOK() override
    {
        ++oks;
        if (okEndsDialog) {
            EndDialog(IDOK);
        }
    }
    void OnCancel() override
    {
        cancelled = true;
        // The flag is set first, then the base handler still ends the modal dialog or hides the
        // modeless one.
        Dialog::OnCancel();
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR&) override
    {
        // Only the posted script message is claimed; returning false for everything else leaves it
        // to the base handling.
        if (message == kRunScript && script) {
            script(*this);
            return true;
        }
        return false;
    }
};
using ScriptedDialog = ScriptedDialogWith<CountingBrowse>;

TEST(DialogLayer, ModalDialogRoutesButtonsToItsHandlers)
{
    ScriptedDialog dialog;
    dialog.okEndsDialog = false;
    dialog.script = [](ScriptedDialog& d) {
        ::SendMessageW(d.Item(IDC_TEST_BROWSE + kBrowseButtonIdOffset), BM_CLICK, 0, 0);
        d.SetItemText(IDC_TEST_NAME, L"Frame");
        PressButton(d.Handle(), IDOK);      // kept open by the handler
        PressButton(d.Handle(), IDCANCEL);  // ends it
    };
    // DoModal returns the code the dialog ended with, here from Cancel. By then the window is
    // destroyed, so Handle() is null.
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(dialog.browse.presses, 1);
    EXPECT_EQ(dialog.oks, 1);
    EXPECT_TRUE(dialog.cancelled);
    EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(DialogLayer, BrowseEditKeepsItsTextAndButton)
{
    ScriptedDialog dialog;
    std::wstring textAfterBrowse;
    // Starts true so the check fails if the script never got this far.
    bool buttonVisibleWhenHidden = true;
    dialog.script = [&](ScriptedDialog& d) {
        ::SendMessageW(d.browse.Button(), BM_CLICK, 0, 0);
        textAfterBrowse = d.browse.Text();
        // Hiding the field must hide its browse button too.
        d.browse.Show(false);
        buttonVisibleWhenHidden = ::IsWindowVisible(d.browse.Button()) != FALSE;
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(textAfterBrowse, L"C:\\chosen.stl");
    EXPECT_FALSE(buttonVisibleWhenHidden);
}

TEST(DialogLayer, CommandHandlersComeFirstAndGoWithTheirOwner)
{
    ScriptedDialog dialog;
    dialog.okEndsDialog = false;
    std::vector<std::string> calls;
    // Only its address is used, as the key under which handlers are added and later removed.
    const int owner = 0;
    dialog.script = [&](ScriptedDialog& d) {
        HWND okButton = d.Item(IDOK);
        // A handler for this control and notification runs instead of the dialog's OnOK. Adding
        // another for the same owner and control replaces it.
        d.AddCommandHandler(&owner, okButton, BN_CLICKED, [&] { calls.push_back("first"); });
        ::SendMessageW(okButton, BM_CLICK, 0, 0);
        d.AddCommandHandler(&owner, okButton, BN_CLICKED, [&] { calls.push_back("second"); });  // replaces
        ::SendMessageW(okButton, BM_CLICK, 0, 0);
        d.RemoveCommandHandler(&owner);
        ::SendMessageW(okButton, BM_CLICK, 0, 0);  // the dialog's own handler again
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    // Three clicks: the first two reached the registered handlers, and the third, after removal,
    // reached OnOK, which counted once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(dialog.oks, 1);
}

// The file fields of both deliverables: what the system dialog proposes, and
// what the field holds after the user chose a file or cancelled.
struct FileFieldCase {
    const char* name;
    bool saveMode;
    // With it set, text already in the field is proposed, and defaultFileName when the field is
    // empty, as the save cases show.
    bool startsFromFieldText;
    std::wstring fieldText;
    std::wstring defaultFileName;
    std::wstring defaultExtension;
    // Caption of the system dialog the answering thread waits for.
    const wchar_t* dialogTitle;
    // What the dialog's file name box holds when it appears, before anything is typed.
    std::wstring proposed;
    const wchar_t* answer;  // typed into the dialog's name box relative to the scratch folder; null: Cancel
    const wchar_t* fieldAfter;  // relative to the scratch folder when the user chose; else as written
    // Only the name is printed, so a failing case is reported by its name.
    friend void PrintTo(const FileFieldCase& c, std::ostream* os) { *os << c.name; }
};

class FileBrowseEditTest : public testing::TestWithParam<FileFieldCase> {};

// Looks the name box up under the first id and, when that gives null, under the second.
HWND FileNameBox(HWND fileDialog)
{
    HWND name = ::GetDlgItem(fileDialog, 0x47C);
    return name != nullptr ? name : ::GetDlgItem(fileDialog, 0x480);
}

TEST_P(FileBrowseEditTest, ProposesANameAndTakesTheChosenPath)
{
    const FileFieldCase& c = GetParam();
    // A fresh folder holding one existing file, which the open case chooses.
    ScratchFolder scratch;
    scratch.WriteFile(L"Existing.stl", "solid\n");
    ScriptedDialogWith<FileBrowseEdit> dialog;
    dialog.browse.saveMode = c.saveMode;
    dialog.browse.startsFromFieldText = c.startsFromFieldText;
    dialog.browse.defaultFileName = c.defaultFileName;
    dialog.browse.defaultExtension = c.defaultExtension;
    dialog.browse.filter = L"Files (*.*)|*.*||";
    // Stays as this marker if no dialog showed, so the proposed-name check fails with a clear
    // value.
    std::wstring proposed = L"<no dialog>";
    std::wstring fieldAfter;
    dialog.script = [&](ScriptedDialogWith<FileBrowseEdit>& d) {
        d.browse.SetText(c.fieldText);
        // The system dialog runs inside the click; another thread answers it.
        WhenWindowAppears answer(c.dialogTitle, [&](HWND fileDialog) {
            // Read before the answer is typed, so this is what the field offered.
            proposed = WindowText(FileNameBox(fileDialog));
            if (c.answer != nullptr) {
                ::SetWindowTextW(FileNameBox(fileDialog), (scratch / c.answer).c_str());
                PressButton(fileDialog, IDOK);
            } else {
                PressButton(fileDialog, IDCANCEL);
            }
        }, L"#32770");
        ::SendMessageW(d.browse.Button(), BM_CLICK, 0, 0);
        // False means no window with that title and class appeared to be answered.
        EXPECT_TRUE(answer.Done()) << "no dialog titled " << testing::PrintToString(std::wstring(c.dialogTitle));
        fieldAfter = d.browse.Text();
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(proposed, c.proposed);
    // After a choice the field holds the full scratch path, with the extension added in save mode
    // ("Chosen" becomes "Chosen.TorlaSimBundle"). After Cancel it keeps the text it had.
    EXPECT_EQ(fieldAfter, c.answer != nullptr ? scratch / c.fieldAfter : std::wstring(c.fieldAfter));
}

// The last lambda turns each case's name into its test name, so the three runs are reported by
// name.
INSTANTIATE_TEST_SUITE_P(
    DialogLayer, FileBrowseEditTest,
    testing::Values(
        // The export dialog's bundle field: a save dialog proposing the machine name.
        FileFieldCase{"SaveProposesTheDefaultNameAndAddsTheExtension", true, true, L"", L"Mill", L".TorlaSimBundle",
                      L"Save As", L"Mill", L"Chosen", L"Chosen.TorlaSimBundle"},
        FileFieldCase{"SaveProposesTheFieldTextAndCancelKeepsIt", true, true, L"Typed", L"Mill", L".TorlaSimBundle",
                      L"Save As", L"Typed", nullptr, L"Typed"},
        // The picker's STL field: an open dialog that proposes nothing.
        FileFieldCase{"OpenProposesNoNameAndTakesTheChosenFile", false, false, L"before", L"", L"stl", L"Open", L"",
                      L"Existing.stl", L"Existing.stl"}),
    [](const testing::TestParamInfo<FileFieldCase>& info) { return std::string(info.param.name); });

TEST(DialogLayer, ModelessDialogHidesOnEndAndCloseCountsAsCancel)
{
    ScriptedDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    // Create makes a modeless dialog that starts hidden. WM_CLOSE then goes through OnCancel,
    // which only hides the window.
    EXPECT_FALSE(::IsWindowVisible(dialog.Handle()));
    ::ShowWindow(dialog.Handle(), SW_SHOW);
    ::SendMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(dialog.cancelled);
    EXPECT_FALSE(::IsWindowVisible(dialog.Handle())) << "a modeless dialog is hidden, not destroyed";
    EXPECT_NE(dialog.Handle(), nullptr);
    // Only DestroyWindow clears the handle of a modeless dialog.
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(DialogLayer, TemplateComesFromTheCurrentResourceModule)
{
    // A module without the template makes creation fail; switching back finds it.
    {
        // Switching to a module the test expects to lack this template makes Create fail until the
        // switch ends with the block.
        ScopedResourceModule other(::GetModuleHandleW(L"kernel32.dll"));
        EXPECT_TRUE(other.Switched());
        ScriptedDialog dialog;
        EXPECT_FALSE(dialog.Create(nullptr));
    }
    ScriptedDialog dialog;
    EXPECT_TRUE(dialog.Create(nullptr));
    // Passing null switches nothing, as Switched reports.
    ScopedResourceModule same(nullptr);
    EXPECT_FALSE(same.Switched());
}

TEST(DialogLayer, MessageBoxesCanBeAnswered)
{
    ScriptedDialog dialog;
    int answer = 0;
    std::wstring shownText;
    dialog.script = [&](ScriptedDialog& d) {
        // The dialog handle is taken by value, and the thread waits for a window owned by the
        // dialog, then presses Yes.
        std::thread answerYes([&, owner = d.Handle()] {
            if (HWND box = WaitForOwnedDialog(owner)) {
                shownText = MessageBoxText(box);
                PressButton(box, IDYES);
            }
        });
        // ShowMessage blocks this thread until the helper presses Yes. The join follows so the
        // thread's references to locals end before they do.
        answer = d.ShowMessage(L"Close?", MB_YESNO | MB_ICONQUESTION);
        answerYes.join();
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(shownText, L"Close?");
}

TEST(FileDialogText, FilterAndMultiSelection)
{
    // 40 visible characters and 7 NULs make 47: each of the five | becomes a NUL and two more end
    // the text.
    const std::wstring filter = SystemFilterText(L"STL Files (*.stl)|*.stl|All Files (*.*)|*.*||");
    EXPECT_EQ(filter, std::wstring(L"STL Files (*.stl)\0*.stl\0All Files (*.*)\0*.*\0\0\0\0", 47));

    // The size passed includes the literal's own terminator. A single selection is the full path
    // alone.
    const wchar_t one[] = L"C:\\a\\b.stl\0";
    EXPECT_EQ(SplitMultiSelection(one, std::size(one)), std::vector<std::wstring>{L"C:\\a\\b.stl"});
    // With several entries, the first is the folder and each following name is joined to it with a
    // backslash.
    const wchar_t two[] = L"C:\\a\0b.stl\0c d.stl\0";
    EXPECT_EQ(SplitMultiSelection(two, std::size(two)), (std::vector<std::wstring>{L"C:\\a\\b.stl", L"C:\\a\\c d.stl"}));
    // A lone NUL names nothing and yields an empty list.
    const wchar_t none[] = L"\0";
    EXPECT_TRUE(SplitMultiSelection(none, std::size(none)).empty());
}

} // namespace
