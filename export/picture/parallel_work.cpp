/*
 * Starts one thread for each part after the first, runs part 0 on the caller, and joins them all.
 */
#include "picture/parallel_work.h"

#include <thread>
#include <vector>

void RunInParallel(unsigned count, const std::function<void(unsigned part)>& work)
{
    std::vector<std::thread> helpers;
    unsigned started = 1;
    try {
        helpers.reserve(count > 0 ? count - 1 : 0);
        for (; started < count; ++started) {
            helpers.emplace_back(work, started);
        }
    } catch (...) {
        // No more threads: the calling thread takes the rest below.
    }
    if (count > 0) {
        work(0);
    }
    for (unsigned part = started; part < count; ++part) {
        work(part);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
}
