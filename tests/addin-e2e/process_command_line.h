#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The command line another process was started with, read from its process
// parameters (the system offers no call for it that works everywhere).
// Missing when the process cannot be opened or read.
std::optional<std::wstring> ProcessCommandLine(DWORD processId);
