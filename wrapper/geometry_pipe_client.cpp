#include "wrapper/geometry_pipe_client.h"

#include <windows.h>

#include <vector>

#include "common/geometry_pipe_protocol.h"
#include "common/pipe_io.h"
#include "common/text_encoding.h"

namespace {

// Writing a request is immediate when the add-in is there (its buffer takes
// it); the bound only matters for a pipe of that name that is not the add-in's.
constexpr DWORD kRequestWriteTimeoutMs = 5000;

UniqueHandle OpenPipeOnce(const std::wstring& name)
{
    // Identification level only: the add-in has no business acting as us.
    return UniqueHandle(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                      nullptr));
}

} // namespace

UniqueHandle OpenGeometryPipe(const std::string& pipeNameUtf8)
{
    const std::wstring name = Utf8ToWide(pipeNameUtf8);
    if (name.empty()) {
        return {};
    }
    const ULONGLONG deadline = ::GetTickCount64() + kBusyPipeWaitMs;
    UniqueHandle pipe = OpenPipeOnce(name);
    while (!pipe && ::GetLastError() == ERROR_PIPE_BUSY) {
        const DWORD left = MillisecondsUntil(deadline);
        if (left == 0) {
            ::SetLastError(ERROR_PIPE_BUSY);
            return {};
        }
        // Returns when an instance is free (another client may still take it
        // first: then try again) or when the time is up.
        if (!::WaitNamedPipeW(name.c_str(), left) && ::GetLastError() != ERROR_SEM_TIMEOUT) {
            return {};
        }
        pipe = OpenPipeOnce(name);
    }
    if (!pipe) {
        return {};
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!::SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) {
        return {};
    }
    return pipe;
}

std::optional<std::string> RequestStlPathsOverPipe(const std::string& pipeNameUtf8)
{
    const UniqueHandle pipe = OpenGeometryPipe(pipeNameUtf8);
    PipeIo io;
    if (!pipe || !io.IsUsable() ||
        io.Write(pipe.Get(), kNeedStlPathRequest.data(), static_cast<DWORD>(kNeedStlPathRequest.size()),
                 kRequestWriteTimeoutMs) != PipeIoOutcome::Done) {
        return std::nullopt;
    }
    std::vector<char> reply(kPipeMessageBufferSize);
    DWORD read = 0;
    if (io.Read(pipe.Get(), reply.data(), static_cast<DWORD>(reply.size()), read, INFINITE) != PipeIoOutcome::Done) {
        return std::nullopt;
    }
    // Closing our end (here) tells the add-in that the reply has arrived.
    return std::string(reply.data(), read);
}

Status SendOutputFolderMessage(const std::string& pipeNameUtf8, const std::string& folderUtf8)
{
    const std::wstring name = Utf8ToWide(pipeNameUtf8);
    const UniqueHandle pipe = OpenGeometryPipe(pipeNameUtf8);
    if (!pipe) {
        return SystemFailure("open the add-in's pipe", name, ::GetLastError());
    }
    PipeIo io;
    if (!io.IsUsable()) {
        return SystemFailure("wait on the add-in's pipe", name, ::GetLastError());
    }
    const Status notTaken = Status::Failure(
        FailureKind::kSystem, "the add-in did not take the message on " + QuotedPath(name) + " within " +
                                  std::to_string(kFolderMessageBoundMs / 1000) + " seconds");
    const ULONGLONG deadline = ::GetTickCount64() + kFolderMessageBoundMs;
    switch (io.Write(pipe.Get(), folderUtf8.data(), static_cast<DWORD>(folderUtf8.size()), MillisecondsUntil(deadline))) {
    case PipeIoOutcome::Done:
        break;
    case PipeIoOutcome::Failed:
        return SystemFailure("write to the add-in's pipe", name, ::GetLastError());
    default:
        return notTaken;
    }
    // The add-in ends the connection once it has read the message; closing
    // before then could throw the message away.
    if (io.WaitForHangUp(pipe.Get(), MillisecondsUntil(deadline)) != PipeIoOutcome::Done) {
        return notTaken;
    }
    return {};
}
