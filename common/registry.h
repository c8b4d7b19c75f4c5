#pragma once

#include <windows.h>

#include <string>

#include "common/scoped_handle.h"

// An open registry key.
using RegistryKey = ScopedHandle<HKEY, NullHandleTraits<HKEY, &::RegCloseKey>>;

// Opens an existing key for reading values, in the process's own registry
// view; an empty owner when it cannot be opened.
RegistryKey OpenRegistryKeyForQuery(HKEY hive, const std::wstring& path);

// A REG_SZ value, or the empty text on any failure (then "Cannot read string from
// registry" goes to the debugger output).
std::wstring ReadRegistryString(HKEY hive, const std::wstring& keyPath, const std::wstring& valueName);
