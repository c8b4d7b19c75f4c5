#pragma once

#include <windows.h>

// Writers that act out what disks rarely do, put in place of WriteFile with
// ScopedFilePieceWriter.

// Takes half of what it is asked and says so.
inline BOOL TakesHalfAndSaysSo(HANDLE file, const void* bytes, DWORD wanted, DWORD* written)
{
    return ::WriteFile(file, bytes, wanted / 2, written, nullptr);
}

// Takes half of what it is asked but says it took it all.
inline BOOL TakesHalfButSaysAll(HANDLE file, const void* bytes, DWORD wanted, DWORD* written)
{
    const BOOL done = ::WriteFile(file, bytes, wanted / 2, written, nullptr);
    *written = wanted;
    return done;
}

// Fails as a full disk does.
inline BOOL FindsTheDiskFull(HANDLE, const void*, DWORD, DWORD* written)
{
    *written = 0;
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
