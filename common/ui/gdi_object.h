#pragma once

#include <windows.h>

#include "common/scoped_handle.h"

// A GDI object such as a font.
template <typename Handle>
using GdiObject = ScopedHandle<Handle, NullHandleTraits<Handle, &::DeleteObject>>;

using UniqueFont = GdiObject<HFONT>;
