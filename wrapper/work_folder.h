#pragma once

#include <string>

#include "common/status.h"

// The run's private folder for generated STL files: the first free name of
// "Rigsmith", "Rigsmith1", "Rigsmith2", ... in the temporary folder, created
// by this run (without its final separator). The failure says why none
// could be made.
Result<std::wstring> CreateWorkFolder(const std::wstring& temporaryFolder);

// The user's temporary folder with its final backslash; empty when the system
// gives none that fits a path.
std::wstring TemporaryFolder();

// Removes the folder and everything in it. The failure says what is left and
// why (for example a file that another program keeps open).
Status DeleteWorkFolder(const std::wstring& folder);
