#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine_preflight.h"
#include "outputs/export_progress.h"

// What the export dialog tells the user, in fixed English texts.

inline constexpr wchar_t kMissingPostMessage[] =
    L"A path to an external post was provided, but the file cannot be found.";
inline constexpr wchar_t kNoOutputMessage[] = L"Please select an output file.";
inline constexpr wchar_t kSuccessMessage[] = L"Success!";
inline constexpr wchar_t kFailureMessage[] = L"Something went wrong!";

// The warning lists this many problems; the rest are counted.
inline constexpr std::size_t kListedProblems = 10;
// A longer line of the warning, or a longer reason, is cut with "...".
inline constexpr std::size_t kLongestProblemLine = 300;
inline constexpr std::size_t kLongestReason = 1000;

// "This machine has 3 problems:", one line per problem (the first ten, then
// "... and 4 more."), why the check stopped when it did not reach its end,
// and the question whether to export anyway, with a word that it will fail
// when a problem stops the export rather than leaving something out;
// `geometryNote` (the geometry's findings, when there are any) goes before the question.
std::wstring ProblemsWarning(const MachineCheck& check, std::wstring_view geometryNote = {});

// "Something went wrong!", and on a second line the reason as a sentence.
std::wstring FailureMessage(std::string_view reasonUtf8);

// The reason given when the simulator's machine folder is gone at export time.
inline constexpr char kSimulatorFolderGone[] =
    "Torla Pelora's machine folder (%APPDATA%\\Torla Pelora\\MachineCfg) no longer exists";
// The reason given when no thread can be made for the export.
inline constexpr char kNoWorkerThread[] = "no thread could be started for the export";

// A step of the export as the dialog shows it: "Compressing the machine...".
std::wstring StepText(ExportStep step);
