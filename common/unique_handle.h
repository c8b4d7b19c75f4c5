#pragma once

#include <windows.h>

#include "common/scoped_handle.h"

// A kernel handle. Both "no handle" values that Win32 uses (null and
// INVALID_HANDLE_VALUE) count as empty, so it wraps any API's result as is.
struct KernelHandleTraits {
    static HANDLE InvalidValue() noexcept { return nullptr; }
    static bool IsValid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Free(HANDLE handle) noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = ScopedHandle<HANDLE, KernelHandleTraits>;
