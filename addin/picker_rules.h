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

// What keeps a name from being the name of a generated file.
enum class FileNameProblem {
    kNone,
    kRefusedCharacter,  // one that Windows refuses in a file name, a separator among them
    kListSeparator,     // ";" or "@", which separate the answer's paths and colours
    kDeviceName,        // a name that Windows reads as a device, such as NUL or COM1
};

// Checks a file name (with its extension) for the output folder. Windows
// reads CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9
// (also with a superscript 1, 2 or 3) as devices in any case, whatever
// follows the first "." and with blanks or dots before it.
FileNameProblem CheckFileName(const std::wstring& name);

// True when CheckFileName finds no problem: the name can only name a file in
// the output folder, and the answer carries its path unchanged.
bool IsUsableFileName(const std::wstring& name);

// True when generated files can go into the folder: a full path (a drive and
// its root, or a network path) ending in a separator that the answer can
// carry. Anything else would put them where nobody chose (a relative path
// lands in the host's current folder).
bool IsUsableOutputFolder(const std::wstring& folder);

// Runs OK: the path list that answers the request (empty when the user agreed
// to close with nothing), or nothing when the picker stays open. No file is
// written unless the whole choice is acceptable.
std::optional<std::wstring> DecideOk(const PickerChoice& choice, const std::vector<LevelRow>& levels,
                                     PickerHost& host, PickerPrompt& prompt);
