/*
 * Lets the user export a machine document either as a bundle file or as a machine installed in the
 * simulator's machine folder, with an optional post processor file. OK starts a check job on the
 * worker thread, may ask whether to go on when problems are found, and then starts the export job.
 * Both jobs report through kProgressMessage and end with kJobDoneMessage, while the preview thread
 * posts kPreviewMessage. stage_ records which job is running, if any, and decides how OK, Cancel
 * and each message are handled. The check job fills check_ and checkFindings_, and the export
 * reuses the geometry that check_ holds.
 */
#include "wrapper/export_dialog/export_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "common/guid_text.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "machine/machine_paths.h"
#include "outputs/export_progress.h"
#include "outputs/machine_bundle.h"
#include "outputs/machine_installation.h"
#include "outputs/machine_preparation.h"
#include "resources/wrapper_resource.h"
#include "wrapper/export_dialog/export_messages.h"

namespace {

constexpr wchar_t kBundleEntry[] = L"Torla Pelora bundle (.TorlaSimBundle)";
constexpr wchar_t kInstalledEntry[] = L"Torla Pelora installed machine";
constexpr wchar_t kBundleDescription[] =
    L"Create a bundle file that can be installed in Torla Pelora on any PC.\r\n"
    L"Torla Pelora Setup -> Machine Installer -> Custom Machine.";
constexpr wchar_t kInstalledDescription[] = L"Install this machine directly in Torla Pelora on this PC.";

constexpr wchar_t kCancellingText[] = L"Cancelling\u2026";

// The progress bar runs over the whole export; each step the export reports
// fills its share of it (in thousandths). A step not listed leaves the bar.
constexpr int kProgressRange = 1000;
// One step's share of the bar, from and to in thousandths of kProgressRange.
struct StepShare {
    ExportStep step;
    int from;
    int to;
};
// The geometry is read as it is compressed, and the bundle around the machine
// is compressed along with it, so compressing the machine is nearly all of it.
constexpr std::array<StepShare, 4> kBundleShares = {{
    {ExportStep::kReadingGeometry, 0, 20},
    {ExportStep::kCompressingMachine, 20, 950},
    {ExportStep::kCompressingBundle, 950, 990},
    {ExportStep::kWriting, 990, 1000},
}};
constexpr std::array<StepShare, 3> kInstallShares = {{
    {ExportStep::kReadingGeometry, 0, 20},
    {ExportStep::kCompressingMachine, 20, 900},
    {ExportStep::kWriting, 900, 1000},
}};

// Finds the step's share and places the bar in proportion to done/total inside it, never behind
// current. Example for a bundle: kCompressingMachine with done 465 of 1000 gives 930 × 465 / 1000
// = 432 (truncated), so 20 + 432 = 452. done is clamped to total, total 0 gives the share's start,
// and an unlisted step returns current.
int ProgressPosition(std::span<const StepShare> shares, const ExportWorker::News& news, int current)
{
    for (const StepShare& share : shares) {
        if (share.step == news.step) {
            const std::uint64_t done = std::min(news.done, news.total);
            const int within = news.total > 0 ? static_cast<int>(static_cast<double>(share.to - share.from) *
                                                                 static_cast<double>(done) /
                                                                 static_cast<double>(news.total))
                                              : 0;
            return std::max(current, share.from + within);
        }
    }
    return current;
}

// The controls that OK would act on; they wait while a job runs.
constexpr std::array<int, 4> kInputControls = {IDOK, IDC_EXPORT_TARGET, IDC_EXPORT_BUNDLE_PATH, IDC_EXPORT_POST_PATH};

} // namespace

ExportDialog::ExportDialog(HINSTANCE resources, std::string machinePathUtf8)
    : Dialog(IDD_EXPORT, resources), machinePath_(std::move(machinePathUtf8))
{
    // The bundle file is offered under the machine's own name by default.
    bundlePath_.defaultFileName = DeriveMachineDocumentNames(Utf8ToWide(machinePath_)).machineName;
}

bool ExportDialog::OnInitDialog()
{
    const HWND description = Item(IDC_EXPORT_DESCRIPTION);
    LOGFONTW font{};
    // The italic font copies the dialog's font; if it cannot be read, the description keeps the
    // normal font. italicFont_ stays owned by the dialog for as long as the control uses it.
    if (::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(description, WM_GETFONT, 0, 0)), sizeof(font), &font)) {
        font.lfItalic = TRUE;
        italicFont_.Reset(::CreateFontIndirectW(&font));
        ::SendMessageW(description, WM_SETFONT, reinterpret_cast<WPARAM>(italicFont_.Get()), FALSE);
    }

    bundlePath_.Attach(*this, IDC_EXPORT_BUNDLE_PATH);
    postPath_.Attach(*this, IDC_EXPORT_POST_PATH);

    const HWND targets = Item(IDC_EXPORT_TARGET);
    ::SendMessageW(targets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBundleEntry));
    // The installed-machine entry exists only when a simulator machine folder is found. The combo
    // box index is compared with kBundle and kInstalledMachine, so the entry order must match
    // those constants.
    if (!GetSimulatorMachineFolder().empty()) {
        ::SendMessageW(targets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kInstalledEntry));
    }
    ::SendMessageW(targets, CB_SETCURSEL, ::SendMessageW(targets, CB_GETCOUNT, 0, 0) - 1, 0);

    // Made once per dialog, so an export started again after a No answer carries the same GUID.
    exportGuid_ = MakeGuidWString();

    postPath_.defaultExtension = L".pst";
    postPath_.filter = L"Post Processor Files (*.pst)|*.pst||";
    postPath_.saveMode = false;

    ::SendMessageW(Item(IDC_EXPORT_PROGRESS), PBM_SETRANGE32, 0, kProgressRange);
    UpdateControlsForTarget();
    StartPreview();
    return true;
}

void ExportDialog::StartPreview()
{
    RECT area{};
    ::GetClientRect(Item(IDC_EXPORT_PREVIEW), &area);
    SetItemText(IDC_EXPORT_FINDINGS, L"Measuring the geometry\u2026");
    // The preview is drawn at the size of the control's client area; when no thread can start,
    // both texts say so and no message will come.
    if (!preview_.Start(Handle(), Utf8ToWide(machinePath_), area.right - area.left, area.bottom - area.top)) {
        SetItemText(IDC_EXPORT_PREVIEW_TEXT, L"No picture");
        SetItemText(IDC_EXPORT_FINDINGS, L"No thread could be started to draw the machine.");
    }
}

void ExportDialog::ShowPreview()
{
    // Nothing is shown until the preview thread has finished.
    std::optional<MachinePreview::Outcome> outcome = preview_.Take();
    if (!outcome) {
        return;
    }
    if (outcome->picture) {
        // A previous bitmap stays when no new picture comes, and it is then shown with the new
        // findings.
        previewBitmap_ = BitmapOfPicture(*outcome->picture);
    }
    if (previewBitmap_) {
        ::SendMessageW(Item(IDC_EXPORT_PREVIEW), STM_SETIMAGE, IMAGE_BITMAP,
                       reinterpret_cast<LPARAM>(previewBitmap_.Get()));
        ShowItem(IDC_EXPORT_PREVIEW_TEXT, false);
        ShowItem(IDC_EXPORT_PREVIEW, true);
        SetItemText(IDC_EXPORT_FINDINGS, FindingsText(outcome->findings));
    } else {
        // The reason may be long: the scrolling box below the picture takes it.
        SetItemText(IDC_EXPORT_PREVIEW_TEXT, L"No picture");
        SetItemText(IDC_EXPORT_FINDINGS, L"No picture: " + Utf8ToWide(outcome->failure.empty()
                                                                          ? std::string("it could not be shown")
                                                                          : outcome->failure));
    }
}

int ExportDialog::SelectedTarget() const
{
    return static_cast<int>(::SendMessageW(Item(IDC_EXPORT_TARGET), CB_GETCURSEL, 0, 0));
}

void ExportDialog::UpdateControlsForTarget()
{
    // Only the bundle target asks for an output file; the post processor path is offered for both
    // targets.
    const bool bundle = SelectedTarget() == kBundle;
    SetItemText(IDC_EXPORT_DESCRIPTION, bundle ? kBundleDescription : kInstalledDescription);
    ShowItem(IDC_EXPORT_SAVE_AS_LABEL, bundle);
    bundlePath_.Show(bundle);
    ShowItem(IDC_EXPORT_POST_LABEL, true);
    postPath_.Show(true);
}

bool ExportDialog::OnCommand(int id, int code, HWND /*control*/)
{
    if (id == IDC_EXPORT_TARGET && code == CBN_SELCHANGE) {
        UpdateControlsForTarget();
        return true;
    }
    return false;
}

void ExportDialog::OnOK()
{
    // stage_ is kEditing only while no job runs and no question is open.
    if (stage_ != Stage::kEditing) {
        // A click that was on its way when the job started.
        return;
    }
    Request request;
    request.target = SelectedTarget();
    request.machinePath = Utf8ToWide(machinePath_);
    request.outputPath = bundlePath_.Text();
    request.postPath = postPath_.Text();
    request.guid = exportGuid_;
    // An empty post path is allowed; a given one must be readable. The post path is checked before
    // the output path, so a missing post file is reported first.
    if (!request.postPath.empty() && !IsReadableFile(request.postPath)) {
        ShowMessage(kMissingPostMessage, MB_OK | MB_ICONWARNING);
        return;
    }
    if (request.target == kBundle && request.outputPath.empty()) {
        ShowMessage(kNoOutputMessage, MB_OK | MB_ICONWARNING);
        return;
    }
    // The simulator folder may have gone since the dialog opened; the dialog then ends with a
    // failure message instead of returning to editing.
    if (request.target == kInstalledMachine && GetSimulatorMachineFolder().empty()) {
        EndWithFailure(kSimulatorFolderGone);
        return;
    }
    // Kept in request_, which the export stage reads again to choose its progress shares.
    request_ = std::move(request);
    if (!StartJob(Stage::kChecking)) {
        EndWithFailure(kNoWorkerThread);
    }
}

void ExportDialog::OnCancel()
{
    if (stage_ == Stage::kEditing) {
        EndDialog(IDCANCEL);
        return;
    }
    // Escape, the caption's close and Alt+F4 come here too: the dialog stays
    // until the job has stopped, and then closes without a word.
    worker_.RequestStop();
    EnableItem(IDCANCEL, false);
    SetItemText(IDC_EXPORT_PHASE, kCancellingText);
}

bool ExportDialog::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/, INT_PTR& result)
{
    if (message == kProgressMessage) {
        ShowNews(worker_.TakeNews());
    } else if (message == kJobDoneMessage) {
        OnJobDone();
    } else if (message == kPreviewMessage) {
        ShowPreview();
    } else {
        return false;
    }
    // TRUE tells the dialog procedure that the message was handled.
    result = TRUE;
    return true;
}

bool ExportDialog::StartJob(Stage stage)
{
    // Stage and position are reset before the worker starts, so news from the new job is never
    // judged by the old stage.
    stage_ = stage;
    progressPosition_ = 0;
    ::SendMessageW(Item(IDC_EXPORT_PROGRESS), PBM_SETPOS, 0, 0);
    SetItemText(IDC_EXPORT_PHASE, StepText(stage == Stage::kChecking ? ExportStep::kChecking : ExportStep::kReadingGeometry));
    SetBusy(true);
    bool started = false;
    if (stage == Stage::kChecking) {
        // check_ is cleared and then written by the job. The dialog reads it only in OnJobDone,
        // after worker_.Finish.
        check_ = MachineCheck{};
        // The geometry's findings come from the preview, or are measured here when it has not got them yet.
        const std::optional<std::vector<GeometryFinding>> previewed = preview_.Findings();
        // The preview's findings are used when it already has them; otherwise they are measured
        // only when the check finds problems, and measuring stops on a stop request.
        checkFindings_ = previewed.value_or(std::vector<GeometryFinding>{});
        started = worker_.Start(Handle(), [request = request_, &check = check_, &findings = checkFindings_,
                                           measure = !previewed.has_value()](ExportWorker& worker) {
            try {
                check = CheckMachine(request.machinePath, request.postPath, CheckUse::kBeforeExport);
                if (measure && check.problemsFound > 0) {
                    findings = MeasureGeometryFindings(request.machinePath, [&worker] { return !worker.StopRequested(); });
                }
            } catch (const std::exception& e) {
                // A throwing check turns into one problem with problemsFound 1, so AfterCheck asks
                // before any export.
                check = MachineCheck{{MachineProblem{"", std::string("the check stopped before its end: ") + e.what()}},
                                     1, false, CheckedGeometry()};
            }
        });
    } else {
        // A job that ends without setting its outcome must not read as a success.
        outcome_ = Status::Failure(FailureKind::kUnexpected, "the export ended without a result");
        // The export takes the geometry as the check read it, rather than reading every file again.
        started = worker_.Start(Handle(), [request = request_, &outcome = outcome_,
                                           &checked = check_.geometry](ExportWorker& worker) {
            // Report's result is handed back to the export; false means a stop was asked for.
            const ExportProgress progress = [&worker](ExportStep step, std::uint64_t done, std::uint64_t total) {
                return worker.Report(step, done, total);
            };
            std::wstring guid = request.guid;
            try {
                // Checked once before any work, so a stop asked for while the job was starting
                // ends it as cancelled.
                if (!worker.Report(ExportStep::kReadingGeometry, 0, 0)) {
                    outcome = CancelledExport();
                } else if (request.target == kBundle) {
                    outcome = WriteMachineBundle(request.machinePath, request.outputPath, kUnchangedOrientation,
                                                 request.postPath, &guid, progress, &checked);
                } else if (const std::wstring folder = GetSimulatorMachineFolder(); folder.empty()) {
                    // The folder is looked up again at export time, because it may have gone after
                    // OK.
                    outcome = Status::Failure(FailureKind::kSystem, kSimulatorFolderGone);
                } else {
                    outcome = InstallMachine(request.machinePath, folder, kUnchangedOrientation, request.postPath,
                                             &guid, progress, &checked);
                }
            } catch (const std::exception& e) {
                // Exceptions become a failure status, so the job always ends with an outcome for
                // AfterExport.
                outcome = Status::Failure(FailureKind::kUnexpected,
                                                std::string("the export failed: ") + e.what());
            }
        });
    }
    if (!started) {
        // With no worker thread the dialog goes back to editing, and the caller ends it with
        // kNoWorkerThread.
        stage_ = Stage::kEditing;
        SetBusy(false);
    }
    return started;
}

void ExportDialog::SetBusy(bool busy)
{
    // Focus leaves the controls that are about to be disabled, and comes back to OK.
    const HWND focusTarget = Item(busy ? IDCANCEL : IDOK);
    ::SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focusTarget), TRUE);
    // The path controls and their browse buttons are disabled together, so no input can change
    // while a job reads request_.
    for (const int id : kInputControls) {
        EnableItem(id, !busy);
    }
    ::EnableWindow(bundlePath_.Button(), busy ? FALSE : TRUE);
    ::EnableWindow(postPath_.Button(), busy ? FALSE : TRUE);
    // Cancel stays usable even while busy, because it is the only way to stop a job; OnCancel
    // disables it only once a stop has been asked for.
    EnableItem(IDCANCEL, true);
    ShowItem(IDC_EXPORT_PHASE, busy);
    ShowItem(IDC_EXPORT_PROGRESS, busy);
}

void ExportDialog::ShowNews(const ExportWorker::News& news)
{
    // Posted news can arrive after the job ended or after a stop request; it is then dropped, so
    // the phase text keeps saying "Cancelling…".
    if (stage_ == Stage::kEditing || worker_.StopRequested() || news.step == ExportStep::kNone) {
        return;
    }
    SetItemText(IDC_EXPORT_PHASE, StepText(news.step));
    // The check shows only its phase text; the bar moves only during the export, using the shares
    // of the chosen target.
    if (stage_ == Stage::kExporting) {
        const std::span<const StepShare> shares =
            request_.target == kBundle ? std::span<const StepShare>(kBundleShares) : kInstallShares;
        progressPosition_ = ProgressPosition(shares, news, progressPosition_);
        ::SendMessageW(Item(IDC_EXPORT_PROGRESS), PBM_SETPOS, progressPosition_, 0);
    }
}

void ExportDialog::OnJobDone()
{
    // A done message with no job running is ignored.
    if (stage_ == Stage::kEditing) {
        return;
    }
    // Finish is called before check_ or outcome_ is read, so the job has ended by then.
    worker_.Finish();
    if (stage_ == Stage::kChecking) {
        AfterCheck();
    } else {
        AfterExport();
    }
}

void ExportDialog::AfterCheck()
{
    // A stop asked for during the check closes the dialog without starting the export and without
    // a message.
    if (worker_.StopRequested()) {
        EndDialog(IDCANCEL);
        return;
    }
    // A check that throws or finds problems leads to the question; with none, the export starts
    // straight away.
    if (check_.problemsFound > 0 || !check_.problems.empty()) {
        // The question is asked over the dialog as it was before OK; No leaves it so.
        stage_ = Stage::kEditing;
        SetBusy(false);
        if (ShowMessage(ProblemsWarning(check_, FindingsNote(checkFindings_)),
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
            check_.geometry = CheckedGeometry(); // the geometry it read is of no more use
            return;
        }
    }
    if (!StartJob(Stage::kExporting)) {
        EndWithFailure(kNoWorkerThread);
    }
}

void ExportDialog::AfterExport()
{
    // Whatever reason a stopped export gives, the user asked for it to stop.
    if (!outcome_.Ok() && (outcome_.Kind() == FailureKind::kCancelled || worker_.StopRequested())) {
        EndDialog(IDCANCEL);
        return;
    }
    ::SendMessageW(Item(IDC_EXPORT_PROGRESS), PBM_SETPOS, outcome_.Ok() ? kProgressRange : progressPosition_, 0);
    if (outcome_.Ok()) {
        ShowMessage(kSuccessMessage, MB_OK | MB_ICONINFORMATION);
        EndDialog(IDOK);
    } else {
        EndWithFailure(outcome_.Reason());
    }
}

void ExportDialog::EndWithFailure(const std::string& reason)
{
    // A failure shows its message and then also ends with IDOK, so the dialog's result does not
    // tell a failure from a success.
    ShowMessage(FailureMessage(reason), MB_OK);
    EndDialog(IDOK);
}
