#pragma once

#include <windows.h>
#include <objbase.h>

#include "common/scoped_handle.h"

// Memory that a system call allocated for its caller, given back the way that
// call's documentation says. Wrap the pointer as soon as the call returns.

// From LocalAlloc: FormatMessage's buffer, SID and security descriptor texts.
template <typename Pointer>
struct LocalMemoryTraits {
    static Pointer InvalidValue() noexcept { return nullptr; }
    static void Free(Pointer memory) noexcept { ::LocalFree(memory); }
};
template <typename Pointer>
using LocalMemory = ScopedHandle<Pointer, LocalMemoryTraits<Pointer>>;

// From the COM task allocator: known folder paths.
template <typename Pointer>
struct CoTaskMemoryTraits {
    static Pointer InvalidValue() noexcept { return nullptr; }
    static void Free(Pointer memory) noexcept { ::CoTaskMemFree(memory); }
};
template <typename Pointer>
using CoTaskMemory = ScopedHandle<Pointer, CoTaskMemoryTraits<Pointer>>;
