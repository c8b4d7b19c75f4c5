#pragma once

#include <windows.h>

#include "common/scoped_handle.h"

// A GDI object such as a font.
template <typename Handle>
struct GdiObjectTraits {
    static Handle InvalidValue() noexcept { return nullptr; }
    static void Free(Handle handle) noexcept { ::DeleteObject(handle); }
};
template <typename Handle>
using GdiObject = ScopedHandle<Handle, GdiObjectTraits<Handle>>;

using UniqueFont = GdiObject<HFONT>;
