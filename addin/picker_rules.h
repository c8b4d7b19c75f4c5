#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addin/host_geometry.h"

// What the STL picker decides when the user presses OK, apart from its window:
// the name and tolerance rules, which files are written under which paths, what
// the user is told about files that could not be written, and the path list
// that answers the request (within what the channel can carry).

// One row of the picker's level list.
struct LevelRow {
    std::int32_t number = 0;
    std::wstring name;
    bool ticked = false;
};

// What OK asks of the host drawing and of the file system.
class PickerHost {
public:
    virtual ~PickerHost() = default;
    virtual StlWriteResult WriteSelection(const std::vector<std::int32_t>& entityNumbers, const std::wstring& path,
                                          double tolerance, std::uint32_t& colour) = 0;
    virtual StlWriteResult WriteLevel(std::int32_t level, const std::wstring& path, double tolerance,
                                      std::uint32_t& colour) = 0;
    virtual bool IsExistingRegularFile(const std::wstring& path) = 0;
};

// How OK speaks to the user: message boxes in the window, answers in tests.
class PickerPrompt {
public:
    virtual ~PickerPrompt() = default;
    // A message with an OK button.
    virtual void Tell(const std::wstring& text) = 0;
    // A warning with an OK button.
    virtual void Warn(const std::wstring& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::wstring& text) = 0;
};

// The picker's state at OK, as its controls and fields hold it.
struct PickerChoice {
    std::wstring outputDirectory;  // prefix of every generated file, with its final separator
    std::vector<std::int32_t> selectedEntities;
    std::wstring selectionName;
    std::wstring toleranceText;
    std::wstring browseText;
};

// At most this many files are named when some could not be written; the rest are counted.
inline constexpr std::size_t kMaxNamedProblems = 20;

// The tolerance the text stands for: the C library's reading of its longest
// leading number (blanks skipped), 0 when it starts with none.
double ReadTolerance(const std::wstring& text);

// True when the name can be the name of a file in a folder: none of the
// characters that Windows refuses in a file name (a separator among them, so a
// name never leads out of the output folder).
bool IsUsableFileName(const std::wstring& name);

// Runs OK: the path list that answers the request (empty when the user agreed
// to close with nothing), or nothing when the picker stays open. No file is
// written unless the whole choice is acceptable.
std::optional<std::wstring> DecideOk(const PickerChoice& choice, const std::vector<LevelRow>& levels,
                                     PickerHost& host, PickerPrompt& prompt);
