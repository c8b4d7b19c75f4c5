/*
 * Implements the one-shot request handshake. Answer and Abandon each test and change the state
 * under the mutex, so only the first of them ends the request. They wake every waiter after the
 * lock is released. Wait sleeps on the condition variable until the state leaves Open, so it
 * returns at once for a request that has already ended.
 */
#include "addin/picker_request.h"

#include <utility>

bool PickerRequest::Answer(std::wstring pathList)
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return false;
        }
        state_ = State::Answered;
        answer_ = std::move(pathList);
    }
    ended_.notify_all();
    return true;
}

bool PickerRequest::Abandon()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return false;
        }
        state_ = State::Abandoned;
    }
    ended_.notify_all();
    return true;
}

bool PickerRequest::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return state_ == State::Open;
}

std::optional<std::wstring> PickerRequest::Wait()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return state_ != State::Open; });
    if (state_ == State::Abandoned) {
        return std::nullopt;
    }
    return answer_;
}
