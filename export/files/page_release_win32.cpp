#include "files/page_release.h"

#include <windows.h>

#include <cstdint>

void ReleaseConsumedPages(void* data, std::size_t length) noexcept
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const auto page = static_cast<std::uintptr_t>(system.dwPageSize);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + length) / page * page;
    if (end > first) {
        // The contents are of no more interest: the pages need not be kept
        // nor written to the paging file, and unlocking pages that are not
        // locked takes them out of the working set. Advice only: when it is
        // not taken, the pages go when the buffer does.
        void* pages = reinterpret_cast<void*>(first);
        VirtualAlloc(pages, end - first, MEM_RESET, PAGE_READWRITE);
        VirtualUnlock(pages, end - first);
    }
}
