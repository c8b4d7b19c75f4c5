#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One thing that would make an export differ from what the user expects.
struct MachineProblem {
    std::string subject; // what it concerns: a file, a "Path" value, a GUID (UTF-8)
    std::string reason;  // why, one sentence a user can act on (UTF-8)
};

// Checks the machine document at `documentPath` (with its machine folder) and
// the post file at `postPath` (none when empty) for export, without writing
// anything, about as fast as reading the files once. Empty when nothing is
// wrong. When more than kMostProblemsListed were found, the last entry (with
// an empty subject) says how many more there are; when the check itself
// failed, so did the last entry.
std::vector<MachineProblem> CheckMachineForExport(const std::wstring& documentPath, const std::wstring& postPath);

// "subject: reason", one line for the user.
std::string DescribeProblem(const MachineProblem& problem);

// The same check, with the counts kept apart from the list.
struct MachineCheck {
    std::vector<MachineProblem> problems; // the first kMostProblemsListed found, in the order found
    std::size_t problemsFound = 0;        // all of them, listed or not
    bool complete = true;                 // false: the check itself failed (see the last problem)
};
MachineCheck CheckMachine(const std::wstring& documentPath, const std::wstring& postPath);

// Bounds of the check, whatever the documents hold.
inline constexpr std::size_t kMostProblemsListed = 100;
// Larger documents are not read: a real machine's document is far smaller.
inline constexpr std::uint64_t kLargestCheckedDocument = std::uint64_t{64} << 20;
// Distinct geometry "Path" values looked at; the rest are counted as one problem.
inline constexpr std::size_t kMostGeometryFilesChecked = 10000;
