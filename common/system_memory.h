#pragma once

#include <windows.h>
#include <objbase.h>

#include "common/scoped_handle.h"

// Memory that a system call allocated for its caller, given back the way that
// call's documentation says. Wrap the pointer as soon as the call returns.

// From LocalAlloc: FormatMessage's buffer, SID and security descriptor texts.
template <typename Pointer>
using LocalMemory = ScopedHandle<Pointer, NullHandleTraits<Pointer, &::LocalFree>>;

// From the COM task allocator: known folder paths.
template <typename Pointer>
using CoTaskMemory = ScopedHandle<Pointer, NullHandleTraits<Pointer, &::CoTaskMemFree>>;
