#pragma once

#include <functional>

// Runs work(0) .. work(count - 1) at the same time, work(0) on the calling
// thread and the others on threads of their own, and returns when all have
// returned. When no thread can be had, the calling thread runs the parts
// that have none, one after the other: the result is the same, only slower.
void RunInParallel(unsigned count, const std::function<void(unsigned part)>& work);
