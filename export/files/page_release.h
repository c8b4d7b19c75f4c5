#pragma once

#include <cstddef>

// Tells the system that the whole memory pages inside [data, data + length)
// will not be read again, so that it takes them back at once rather than
// when the buffer holding them is freed: an archive gives back the part of a
// large entry it has compressed while the compressed bytes grow, instead of
// holding both whole. The bytes in those pages become undefined (the buffer
// must only be freed afterwards); bytes outside whole pages are untouched.
void ReleaseConsumedPages(void* data, std::size_t length) noexcept;
