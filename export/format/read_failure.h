#pragma once

#include <string>
#include <utility>

// Why reading a received file stopped: the first reason only, since what fails
// after it is its consequence. Shared by the steps of one reading.
class ReadFailure {
public:
    // The input is malformed. Always false, for `return failure.Fail(...)`.
    bool Fail(std::string reason) { return Set(std::move(reason), false); }
    // The input may be well formed but exceeds what a reader allows (a likely bomb).
    bool Refuse(std::string reason) { return Set(std::move(reason), true); }

    [[nodiscard]] bool Failed() const { return !reason_.empty(); }
    [[nodiscard]] bool Refused() const { return refused_; }
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    bool Set(std::string reason, bool refused)
    {
        if (reason_.empty()) {
            reason_ = reason.empty() ? std::string("refused") : std::move(reason);
            refused_ = refused;
        }
        return false;
    }

    std::string reason_;
    bool refused_ = false;
};
