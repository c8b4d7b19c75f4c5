// rigsmith export, install and check: the dialog's two exports and its check
// of the machine, for scripts.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>

#include "common/guid_text.h"
#include "common/path_probe.h"
#include "common/text_encoding.h"
#include "console/command_support.h"
#include "console/commands.h"
#include "console/console_output.h"
#include "console/geometry_report_output.h"
#include "console/progress_line.h"
#include "machine/machine_paths.h"
#include "machine/machine_preflight.h"
#include "outputs/export_phase_times.h"
#include "outputs/machine_bundle.h"
#include "outputs/machine_installation.h"
#include "outputs/machine_preparation.h"

namespace {

// A GUID as the export writes it: 8-4-4-4-12 hexadecimal digits, upper case, no braces.
std::optional<std::wstring> NormalizedGuid(std::wstring text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != L'-' : !std::iswxdigit(text[i])) {
            return std::nullopt;
        }
        text[i] = static_cast<wchar_t>(std::towupper(text[i]));
    }
    return text;
}

// The export's settings from the command line, as the dialog would pass them.
struct ExportSettings {
    std::wstring document;
    std::wstring post;
    std::wstring guid;
    std::wstring orientation = kUnchangedOrientation;
};

std::optional<ExportSettings> ReadSettings(const CommandLine& line)
{
    ExportSettings settings;
    settings.document = FullPath(line.arguments[0]);
    if (const auto post = line.Option(L"post"); post && !post->empty()) {
        settings.post = FullPath(*post);
    }
    if (const auto orientation = line.Option(L"orientation")) {
        settings.orientation = *orientation;
    }
    if (const auto guid = line.Option(L"guid")) {
        const std::optional<std::wstring> normalized = NormalizedGuid(*guid);
        if (!normalized) {
            ReportError(L"--guid " + *guid + L" is not a GUID (8-4-4-4-12 hexadecimal digits, no braces)");
            return std::nullopt;
        }
        settings.guid = *normalized;
    } else {
        settings.guid = MakeGuidWString();
        if (settings.guid.empty()) {
            ReportError(L"the system made no GUID for the machine");
            return std::nullopt;
        }
    }
    return settings;
}

// Runs one export with a progress line; a failure is reported in one line,
// "cannot <verb> <document>: <reason>".
template <typename Export>
bool RunWithProgress(const CommandLine& line, const std::wstring& subject, const std::wstring& verb,
                     const ExportSettings& settings, Export&& exportMachine)
{
    Status status;
    {
        ProgressLine progress(subject, line.HasFlag(L"progress") ? ProgressLine::kFromTheStart
                                                                  : ProgressLine::kAfterAMoment);
        status = exportMachine([&progress](ExportStep step, std::uint64_t bytes, std::uint64_t total) {
            progress.Update(step, bytes, total);
            return true;
        });
    }
    if (!status) {
        ReportError(L"cannot " + verb + L" " + settings.document + L": " + status.WideReason());
    }
    return status.Ok();
}

// With RIGSMITH_PHASE_TIMES set (for scripts/bench-export), the export's
// time in each phase on standard error, in one line.
void ReportPhaseTimes()
{
    if (::GetEnvironmentVariableW(L"RIGSMITH_PHASE_TIMES", nullptr, 0) == 0) {
        return;
    }
    const auto seconds = ExportPhaseSeconds();
    std::wstring line = L"phases:";
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        wchar_t figure[32] = {};
        std::swprintf(figure, std::size(figure), L" %.3f s", seconds[i]);
        line += (i == 0 ? L" " : L", ") + Utf8ToWide(ExportPhaseName(static_cast<ExportPhase>(i))) + figure;
    }
    ReportError(line);
}

// The check before an export: its problems as warnings on standard error.
// Empty when --strict forbids going on; otherwise the check, whose reading of
// the geometry the export then takes rather than reading each file again.
std::optional<MachineCheck> CheckBeforeExport(const CommandLine& line, const ExportSettings& settings,
                                              const std::wstring& verb)
{
    MachineCheck check = [&] {
        const PhaseScope checking(ExportPhase::kCheck);
        return CheckMachine(settings.document, settings.post, CheckUse::kBeforeExport);
    }();
    for (const MachineProblem& problem : check.problems) {
        ReportError(L"warning: " + Utf8ToWide(DescribeProblem(problem)));
    }
    const std::size_t unlisted = check.problemsFound - check.problems.size();
    if (unlisted > 0) {
        ReportError(L"warning: " + std::to_wstring(unlisted) + L" more problems like these");
    }
    if (check.problemsFound > 0 && line.HasFlag(L"strict")) {
        ReportError(L"not going to " + verb + L" " + settings.document + L": the check found " +
                    std::to_wstring(check.problemsFound) + (check.problemsFound == 1 ? L" problem" : L" problems") +
                    L" and --strict is given");
        return std::nullopt;
    }
    return check;
}

} // namespace

int RunExport(const CommandLine& line)
{
    if (!CheckCommandLine(line, 1, {L"bundle", L"post", L"guid", L"orientation"}, {L"strict", L"progress"})) {
        return kExitUsage;
    }
    const std::optional<std::wstring> bundle = line.Option(L"bundle");
    if (!bundle || bundle->empty()) {
        ReportError(L"export needs --bundle OUT (a .TorlaSimBundle file, or a folder path for <machine>.TorlaSimBundle)");
        return kExitUsage;
    }
    std::optional<ExportSettings> settings = ReadSettings(line);
    if (!settings) {
        return kExitUsage;
    }
    std::optional<MachineCheck> check = CheckBeforeExport(line, *settings, L"export");
    if (!check) {
        return kExitFailure;
    }
    std::wstring output = FullPath(*bundle);
    // On a command line an existing folder names where the bundle goes, not
    // the file that would take the machine's name beside it.
    if (IsExistingFolder(output) && output.back() != L'\\' && output.back() != L'/') {
        output += L'\\';
    }
    const std::wstring machineName = DeriveMachineDocumentNames(settings->document).machineName;
    const bool written =
        RunWithProgress(line, L"exporting " + machineName, L"export", *settings, [&](const ExportProgress& progress) {
            return WriteMachineBundle(settings->document, output, settings->orientation, settings->post,
                                      &settings->guid, progress, &check->geometry);
        });
    ReportPhaseTimes();
    if (!written) {
        return kExitFailure;
    }
    WriteToStandardOutput(BundleOutputPath(output, machineName) + L"\nGUID " + settings->guid + L"\n");
    return kExitSuccess;
}

int RunInstall(const CommandLine& line)
{
    if (!CheckCommandLine(line, 1, {L"post", L"guid", L"orientation"}, {L"strict", L"progress"})) {
        return kExitUsage;
    }
    std::optional<ExportSettings> settings = ReadSettings(line);
    if (!settings) {
        return kExitUsage;
    }
    const std::wstring target = GetSimulatorMachineFolder();
    if (target.empty()) {
        ReportError(L"the simulator's machine folder %APPDATA%\\Torla Pelora\\MachineCfg does not exist "
                    L"(is Torla Pelora installed for this user?)");
        return kExitFailure;
    }
    std::optional<MachineCheck> check = CheckBeforeExport(line, *settings, L"install");
    if (!check) {
        return kExitFailure;
    }
    const std::wstring machineName = DeriveMachineDocumentNames(settings->document).machineName;
    const bool installed =
        RunWithProgress(line, L"installing " + machineName, L"install", *settings, [&](const ExportProgress& progress) {
            return InstallMachine(settings->document, target, settings->orientation, settings->post, &settings->guid,
                                  progress, &check->geometry);
        });
    if (!installed) {
        return kExitFailure;
    }
    WriteToStandardOutput(target + machineName + L"\\\nGUID " + settings->guid + L"\n");
    return kExitSuccess;
}

int RunCheck(const CommandLine& line)
{
    if (!CheckCommandLine(line, 1, {L"post"}, {L"details"})) {
        return kExitUsage;
    }
    const std::wstring document = FullPath(line.arguments[0]);
    std::wstring post;
    if (const auto given = line.Option(L"post"); given && !given->empty()) {
        post = FullPath(*given);
    }
    const MachineCheck check = CheckMachine(document, post);
    std::wstring listed;
    for (const MachineProblem& problem : check.problems) {
        listed += Utf8ToWide(DescribeProblem(problem)) + L"\n";
    }
    const std::size_t unlisted = check.problemsFound - check.problems.size();
    if (unlisted > 0) {
        listed += std::to_wstring(unlisted) + L" more problems like these\n";
    }
    WriteToStandardOutput(listed);
    // The geometry's findings: warnings on standard error, apart from the problems; they leave the exit code alone.
    PrintGeometryFindings(document, line.HasFlag(L"details"));
    if (!check.complete) {
        ReportError(L"the check of " + document + L" could not be finished; the problems above are those found so far");
        return kExitCheckIncomplete;
    }
    if (check.problemsFound > 0) {
        ReportError(document + L": " + std::to_wstring(check.problemsFound) +
                    (check.problemsFound == 1 ? L" problem" : L" problems") + L" found");
        return kExitFailure;
    }
    ReportError(document + L": no problems found");
    return kExitSuccess;
}
