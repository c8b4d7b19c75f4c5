#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

// One geometry request between the thread that waits for its answer and the
// window that answers it. Both hold it (shared ownership), so an answer that
// comes after the waiter has gone touches nothing freed. It ends exactly
// once: by an answer, or abandoned when the waiter must stop.
class PickerRequest {
public:
    // The first of Answer and Abandon ends the request; true when this call did.
    bool Answer(std::wstring pathList);
    bool Abandon();

    [[nodiscard]] bool IsOpen() const;

    // Blocks until the request ends: the answer, or nothing when it was abandoned.
    std::optional<std::wstring> Wait();

private:
    enum class State { Open, Answered, Abandoned };

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    State state_ = State::Open;
    std::wstring answer_;
};
