#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The result of an operation whose failure can reach a person: a kind, for
// callers that act on it (a cancelled export needs no message), and one
// sentence that says the rest. Every deliverable reports through it.

// What kind of failure it was.
enum class FailureKind {
    kNone,                 // no failure
    kSystem,               // the system refused a file operation; the reason has the path and the system's text
    kUnreadableFile,       // an input file cannot be read, is empty or is larger than 4 GiB
    kMissingConfiguration, // the machine folder has no readable "config.json"
    kJsonSyntax,           // a document is not valid JSON; the reason has the line and column
    kInvalidMachine,       // the documents are JSON but not a machine the export can use
    kInvalidPost,          // the post file's path or name cannot be shipped with the machine
    kSigning,              // the signing key cannot be loaded, or signing failed
    kTooLarge,             // an archive would not fit its 32-bit lengths
    kCancelled,            // the user cancelled (the reason is kExportCancelled)
    kUnexpected,           // anything else, such as running out of memory
};

// Success, or a failure with its kind and one
// English sentence (UTF-8, starting in lower case, without a closing period)
// that tells the user what went wrong and where, for example
//   cannot write "D:\out\Mill.TorlaSimBundle": Access is denied.
// The dialog shows it under "Something went wrong!", the console after
// "cannot export <document>: ".
class [[nodiscard]] Status {
public:
    Status() = default; // success

    static Status Failure(FailureKind kind, std::string reason);

    [[nodiscard]] bool Ok() const noexcept { return kind_ == FailureKind::kNone; }
    explicit operator bool() const noexcept { return Ok(); }
    [[nodiscard]] FailureKind Kind() const noexcept { return kind_; }
    // Empty on success.
    [[nodiscard]] const std::string& Reason() const noexcept { return reason_; }
    [[nodiscard]] std::wstring WideReason() const;

private:
    FailureKind kind_ = FailureKind::kNone;
    std::string reason_;
};

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    // From a failure; a status that is Ok carries no value and counts as an unexpected failure.
    Result(::Status failure)
        : status_(failure.Ok() ? ::Status::Failure(FailureKind::kUnexpected, "no result was made")
                               : std::move(failure))
    {
    }

    [[nodiscard]] bool Ok() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return Ok(); }

    // Only when Ok.
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    [[nodiscard]] const ::Status& Status() const noexcept { return status_; }
    [[nodiscard]] FailureKind Kind() const noexcept { return status_.Kind(); }
    [[nodiscard]] const std::string& Reason() const noexcept { return status_.Reason(); }
    [[nodiscard]] std::wstring WideReason() const { return status_.WideReason(); }

private:
    std::optional<T> value_;
    ::Status status_;
};

// Failures made in more than one place. Paths appear in double quotes.

// An operating-system call on `path` failed with `systemError` (GetLastError or
// errno): "cannot <action> "<path>": <the system's text>".
Status SystemFailure(std::string_view action, const std::wstring& path, std::uint32_t systemError);

// "<path>" in double quotes, UTF-8.
std::string QuotedPath(const std::wstring& path);
