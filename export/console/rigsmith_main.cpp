// rigsmith: the machine export from the command line, for people who export
// many machines or work from scripts.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "common/text_encoding.h"
#include "console/commands.h"
#include "console/console_arguments.h"
#include "console/console_output.h"
#include "console/run_statistics.h"
#include "product_version.h"
#include "release_keys.h"

namespace {

// Printed unchanged on standard output for --help or the help command.
constexpr wchar_t kUsage[] =
    L"Usage:\n"
    L"  rigsmith check MACHINE.mcfg [--post FILE] [--details]\n"
    L"      Checks the machine for export without writing anything and prints each problem on a line:\n"
    L"      unreadable or invalid documents, a missing config.json, geometry files that are missing,\n"
    L"      lead outside the machine or are not valid STL, GUIDs used twice, an unreadable post file.\n"
    L"      Then it measures the geometry and prints its findings as warnings on standard error\n"
    L"      (\"rigsmith: warning: ...\": open edges, flipped or inside-out facets, reversed normals,\n"
    L"      degenerate facets, very many facets, parts out of scale); --details adds a table of the files\n"
    L"      on standard output. Findings are about the geometry's quality: unlike the problems (standard\n"
    L"      output) they never change the exit code and never stop an export, with --strict neither.\n"
    L"  rigsmith picture MACHINE.mcfg|FILE.TorlaSimBundle|FILE.TorlaSim --output FILE.png [--size WxH]\n"
    L"                   [--view iso|front|top|right] [--findings]\n"
    L"      Draws the machine's geometry (from a bundle or machine file, only once its signatures verify)\n"
    L"      as a PNG picture, 1600x1200 and the isometric view unless told otherwise. --findings draws the\n"
    L"      parts with findings in orange and prints the findings as warnings.\n"
    L"  rigsmith export MACHINE.mcfg --bundle OUT [--post FILE] [--guid GUID] [--orientation TEXT] [--strict]\n"
    L"                  [--progress]\n"
    L"      Writes the machine as a bundle for Torla Pelora's Machine Installer. OUT is the bundle file\n"
    L"      when it ends in .TorlaSimBundle; when OUT is an existing folder, <machine>.TorlaSimBundle goes\n"
    L"      into it; otherwise <machine>.TorlaSimBundle goes into the folder that OUT is in.\n"
    L"  rigsmith install MACHINE.mcfg [--post FILE] [--guid GUID] [--orientation TEXT] [--strict] [--progress]\n"
    L"      Installs the machine into %APPDATA%\\Torla Pelora\\MachineCfg\\<machine>\\.\n"
    L"  rigsmith inspect FILE\n"
    L"      Shows a .TorlaSimBundle, .TorlaSim or .TorlaSimCfg file as a tree and checks its signatures.\n"
    L"  rigsmith unpack FILE FOLDER [--unverified]\n"
    L"      Writes the entries of such a file into FOLDER.\n"
    L"\n"
    L"A new GUID is made unless --guid is given; the orientation is left as it is unless --orientation\n"
    L"is Vertical, Horizontal or Lathe. export and install check the machine first and print its\n"
    L"problems as warnings on standard error, then export it all the same (missing geometry is left\n"
    L"out); with --strict they export nothing when the check finds a problem. A run that takes more\n"
    L"than a second shows its progress on standard error; --progress shows it from the start.\n"
    L"--stats reports the run's time and peak memory on standard error. --version shows the product's version.\n"
    L"Exit codes: 0 done, 1 failed (or a file is malformed or its signature fails), 2 wrong command line.\n"
    L"check: 0 no problems, 1 problems found, 2 nothing checked (wrong command line) or the check could\n"
    L"not finish (for example out of memory), so problems may be missing.\n";

// The product and its version; a build that holds a development key says so
// on the same line and tells what that means, so that it never passes as a
// release.
std::wstring VersionText()
{
    // A build with neither development key nor development certificate gets only its name and
    // version. Otherwise a warning line is added for each of the two that is for development.
    std::wstring text = std::wstring(kProductName) + L" " + kProductVersion;
    if (!kExportSigningKeyIsForDevelopment && !kCodeSigningIsForDevelopment) {
        return text + L"\n";
    }
    text += L" (development build, not for release)\n";
    if (kExportSigningKeyIsForDevelopment) {
        text += L"Exports are signed with a development key: Torla Pelora on customers' computers refuses them.\n";
    }
    if (kCodeSigningIsForDevelopment) {
        text += L"The programs carry no release code-signing certificate: Windows does not trust them.\n";
    }
    return text;
}

int Run(const std::vector<std::wstring>& args)
{
    std::wstring error;
    // Names the options that take a value. When parsing fails, error holds the text shown to the
    // user and the run ends with a usage exit.
    const std::optional<CommandLine> line = ParseCommandLine(args, {L"bundle", L"post", L"guid", L"orientation", L"output", L"size", L"view"}, error);
    if (!line) {
        ReportError(error);
        return kExitUsage;
    }
    // Help and version are answered before any command runs, so they work with any command or
    // none. Help wins when both are given.
    if (line->HasFlag(L"help") || line->command == L"help") {
        WriteToStandardOutput(kUsage);
        return kExitSuccess;
    }
    if (line->HasFlag(L"version")) {
        WriteToStandardOutput(VersionText());
        return kExitSuccess;
    }
    // Statistics start only after parsing, so the reported time covers the command itself. The
    // object is made even when --stats is absent.
    const RunStatistics statistics;
    int result = kExitUsage;
    if (line->command == L"export") {
        result = RunExport(*line);
    } else if (line->command == L"install") {
        result = RunInstall(*line);
    } else if (line->command == L"inspect") {
        result = RunInspect(*line);
    } else if (line->command == L"unpack") {
        result = RunUnpack(*line);
    } else if (line->command == L"check") {
        result = RunCheck(*line);
    } else if (line->command == L"picture") {
        result = RunPicture(*line);
    } else {
        // An empty command and an unknown one are both usage errors, and this return skips the
        // statistics report.
        ReportError(line->command.empty() ? L"no command given (rigsmith --help shows the commands)"
                                          : L"unknown command " + line->command + L" (rigsmith --help shows the commands)");
        return kExitUsage;
    }
    // Statistics are reported after any known command, whatever its exit code.
    if (line->HasFlag(L"stats")) {
        statistics.Report();
    }
    return result;
}

} // namespace

// Passes the arguments after the program name as wide strings. A std::exception that escapes a
// command is reported and turned into a failure exit.
int wmain(int argc, wchar_t* argv[])
{
    try {
        return Run(std::vector<std::wstring>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        ReportError(L"unexpected failure: " + Utf8ToWide(e.what()));
        return kExitFailure;
    }
}
