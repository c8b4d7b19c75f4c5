#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/checked_geometry.h"
#include "machine/geometry_resolution.h"

// The check before an export: everything that would make the export fail or
// deliver something other than what the user expects, found without writing
// anything. It applies the export's own rules (the same reading of the
// documents, the same merge, header and definition text, the same
// resolution of the geometry files), so a machine it passes exports, and the
// files it reports missing are exactly those the export leaves out.

// One thing that would make an export differ from what the user expects.
struct MachineProblem {
    std::string subject; // what it concerns: a file, a "Path" value, a GUID (UTF-8)
    std::string reason;  // why, one sentence a user can act on (UTF-8)
    // The export fails while this remains (rather than leaving something out).
    bool stopsExport = false;
};

// "subject: reason", one line for the user.
std::string DescribeProblem(const MachineProblem& problem);

// What the check is for.
enum class CheckUse {
    kReport,       // only the list: each geometry file is read in pieces and nothing is kept
    kBeforeExport, // an export follows: what the check reads is kept for it (MachineCheck::geometry)
};

struct MachineCheck {
    std::vector<MachineProblem> problems; // the first kMostProblemsListed found, in the order found
    std::size_t problemsFound = 0;        // all of them, listed or not
    bool complete = true;                 // false: the check itself failed (see the last problem)
    // CheckUse::kBeforeExport: the geometry as the check read it, for
    // PrepareMachineExport, which then reads no file twice.
    CheckedGeometry geometry;
};

// Checks the machine document at `documentPath` (with its machine folder) and
// the post file at `postPath` (none when empty) for export, reading each file
// once. When the check itself failed, the last problem says why.
MachineCheck CheckMachine(const std::wstring& documentPath, const std::wstring& postPath,
                          CheckUse use = CheckUse::kReport);

// The same check as a plain list. When more than kMostProblemsListed were
// found, the last entry (with an empty subject) says how many more there are.
std::vector<MachineProblem> CheckMachineForExport(const std::wstring& documentPath, const std::wstring& postPath);

// Bounds of the check, whatever the documents hold.
inline constexpr std::size_t kMostProblemsListed = 100;
// Larger documents are not read: a real machine's document is far smaller.
inline constexpr std::uint64_t kLargestCheckedDocument = std::uint64_t{64} << 20;
