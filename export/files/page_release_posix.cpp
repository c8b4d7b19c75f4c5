#include "files/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void ReleaseConsumedPages(void* data, std::size_t length) noexcept
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + length) / page * page;
    if (end > first) {
        // Advice only: when it is not taken, the pages go when the buffer does.
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }
}
