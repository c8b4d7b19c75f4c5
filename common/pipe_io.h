#pragma once

#include <windows.h>

#include "common/unique_handle.h"

// How one operation on a pipe ended.
enum class PipeIoOutcome {
    Done,      // it completed and succeeded
    Failed,    // it completed with an error (the other end went, a message too long, ...)
    TimedOut,  // it did not complete within its bound and was cancelled
    Stopped,   // the stop event was set first; the operation was cancelled
};

// Operations on a pipe handle opened for overlapped I/O, one at a time, each
// with a bound, so that a peer that stops reading or writing can never hold
// the calling thread for ever. A stop event (optional) ends any wait at once.
class PipeIo {
public:
    explicit PipeIo(HANDLE stopEvent = nullptr);

    // False when the event that the operations wait on could not be made.
    [[nodiscard]] bool IsUsable() const noexcept { return event_.IsValid(); }

    // Server end: waits for a client. A client that connected before the wait counts.
    PipeIoOutcome Connect(HANDLE pipe, DWORD timeoutMs);
    // One message of at most `size` bytes; a longer one fails (and is not read whole).
    PipeIoOutcome Read(HANDLE pipe, void* buffer, DWORD size, DWORD& bytesRead, DWORD timeoutMs);
    // One message, written whole.
    PipeIoOutcome Write(HANDLE pipe, const void* bytes, DWORD size, DWORD timeoutMs);
    // Waits until the other end closes its handle: Done once it has, or once it
    // sends anything, which it should not.
    PipeIoOutcome WaitForHangUp(HANDLE pipe, DWORD timeoutMs);

private:
    PipeIoOutcome Finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& bytes, DWORD timeoutMs);
    OVERLAPPED Prepared() const;

    UniqueHandle event_;
    HANDLE stopEvent_;
};

// Milliseconds left until a deadline taken from GetTickCount64; at least 1 while
// time is left (0 would mean "no wait" or "the default" to some calls), 0 after it.
DWORD MillisecondsUntil(ULONGLONG deadline);
