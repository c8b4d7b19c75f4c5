#pragma once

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
// wrong.
std::vector<MachineProblem> CheckMachineForExport(const std::wstring& documentPath, const std::wstring& postPath);

// "subject: reason", one line for the user.
std::string DescribeProblem(const MachineProblem& problem);
