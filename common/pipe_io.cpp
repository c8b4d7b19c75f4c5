#include "common/pipe_io.h"

PipeIo::PipeIo(HANDLE stopEvent)
    : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), stopEvent_(stopEvent)
{
}

OVERLAPPED PipeIo::Prepared() const
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_.Get();
    ::ResetEvent(event_.Get());
    return overlapped;
}

PipeIoOutcome PipeIo::Finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& bytes, DWORD timeoutMs)
{
    if (!started && ::GetLastError() != ERROR_IO_PENDING) {
        return PipeIoOutcome::Failed;
    }
    if (!started) {
        const HANDLE events[] = {overlapped.hEvent, stopEvent_};
        const DWORD count = stopEvent_ != nullptr ? 2 : 1;
        const DWORD wait = ::WaitForMultipleObjects(count, events, FALSE, timeoutMs);
        if (wait != WAIT_OBJECT_0) {
            // The operation writes into `overlapped` and the caller's buffer until
            // it has ended: cancel it and wait for that before either goes away.
            ::CancelIoEx(pipe, &overlapped);
            const bool completedAnyway = ::GetOverlappedResult(pipe, &overlapped, &bytes, TRUE) != FALSE;
            if (wait == WAIT_OBJECT_0 + 1) {
                return PipeIoOutcome::Stopped;
            }
            return completedAnyway ? PipeIoOutcome::Done : PipeIoOutcome::TimedOut;
        }
    }
    return ::GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) ? PipeIoOutcome::Done : PipeIoOutcome::Failed;
}

PipeIoOutcome PipeIo::Connect(HANDLE pipe, DWORD timeoutMs)
{
    OVERLAPPED overlapped = Prepared();
    if (::ConnectNamedPipe(pipe, &overlapped)) {
        return PipeIoOutcome::Done;
    }
    if (::GetLastError() == ERROR_PIPE_CONNECTED) {
        return PipeIoOutcome::Done;
    }
    DWORD bytes = 0;
    return Finish(pipe, overlapped, FALSE, bytes, timeoutMs);
}

PipeIoOutcome PipeIo::Read(HANDLE pipe, void* buffer, DWORD size, DWORD& bytesRead, DWORD timeoutMs)
{
    OVERLAPPED overlapped = Prepared();
    bytesRead = 0;
    const BOOL started = ::ReadFile(pipe, buffer, size, nullptr, &overlapped);
    return Finish(pipe, overlapped, started, bytesRead, timeoutMs);
}

PipeIoOutcome PipeIo::Write(HANDLE pipe, const void* bytes, DWORD size, DWORD timeoutMs)
{
    OVERLAPPED overlapped = Prepared();
    DWORD written = 0;
    const BOOL started = ::WriteFile(pipe, bytes, size, nullptr, &overlapped);
    const PipeIoOutcome outcome = Finish(pipe, overlapped, started, written, timeoutMs);
    return outcome == PipeIoOutcome::Done && written != size ? PipeIoOutcome::Failed : outcome;
}

PipeIoOutcome PipeIo::WaitForHangUp(HANDLE pipe, DWORD timeoutMs)
{
    char unexpected = 0;
    DWORD bytes = 0;
    const PipeIoOutcome outcome = Read(pipe, &unexpected, 1, bytes, timeoutMs);
    // An error is the normal end here: the other end has closed.
    return outcome == PipeIoOutcome::Failed ? PipeIoOutcome::Done : outcome;
}

DWORD MillisecondsUntil(ULONGLONG deadline)
{
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) {
        return 0;
    }
    const ULONGLONG left = deadline - now;
    return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}
