#pragma once

#include <cstdint>
#include <functional>

// How long a test waits for what it tests before it gives up: generous, since
// a loaded machine under Wine is slow. It bounds a wait that fails; it is
// never a measure of speed.
inline constexpr std::uint32_t kPatienceMs = 60000;

// Waits for something a test can only see by looking (a window, a file, a
// process that ended, a control's text): true as soon as `condition` holds,
// false once `timeoutMs` has passed without it. It looks at least once, so a
// time-out of 0 asks "does it hold now?".
bool WaitUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs = kPatienceMs);
