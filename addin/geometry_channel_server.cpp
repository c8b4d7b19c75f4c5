#include "addin/geometry_channel_server.h"

#include <algorithm>
#include <vector>

#include "common/geometry_pipe_protocol.h"
#include "common/guid_text.h"
#include "common/text_encoding.h"

namespace {

// A connect that fails (a client that came and went) is retried after this
// pause, so a fault that persists cannot spin the thread.
constexpr DWORD kConnectRetryPauseMs = 20;

std::string MakePipeName()
{
    std::string guid = MakeGuidString();
    guid.erase(std::remove(guid.begin(), guid.end(), '-'), guid.end());
    return std::string(kPipeNamePrefix) + guid;
}

} // namespace

GeometryChannelServer::GeometryChannelServer()
    : pipeName_(MakePipeName()),
      stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      io_(stopEvent_.Get())
{
    if (stopEvent_ && io_.IsUsable()) {
        pipe_ = CreateInstance(true);
    }
    listening_ = pipe_.IsValid();
    serverThread_ = std::thread([this] { ServeLoop(); });
}

GeometryChannelServer::~GeometryChannelServer()
{
    // A request may be waiting for the user, in the current picker or in one
    // that has been replaced since it began; end it so the thread can finish.
    std::shared_ptr<GeometryPicker> current;
    std::shared_ptr<GeometryPicker> serving;
    {
        std::lock_guard lock(pickerMutex_);
        running_ = false;
        current = picker_;
        serving = serving_;
    }
    if (stopEvent_) {
        ::SetEvent(stopEvent_.Get());
    }
    for (const auto& picker : {current, serving}) {
        if (picker) {
            picker->Shutdown();
        }
    }
    if (serverThread_.joinable() && serverThread_.get_id() != std::this_thread::get_id()) {
        serverThread_.join();
    } else if (serverThread_.joinable()) {
        serverThread_.detach();
    }
}

UniqueHandle GeometryChannelServer::CreateInstance(bool first)
{
    if (security_.Attributes() == nullptr) {
        return {};
    }
    const std::wstring wideName = Utf8ToWide(pipeName_);
    // The first instance makes sure the name is ours and nobody else's. Two
    // instances exist only for the moment between making the next client's
    // instance and closing the served client's; one client is served at a time.
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return UniqueHandle(::CreateNamedPipeW(wideName.c_str(), openMode,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                               PIPE_REJECT_REMOTE_CLIENTS,
                                           kPipeInstanceLimit, kPipeBufferBytes, kPipeBufferBytes, 0,
                                           security_.Attributes()));
}

void GeometryChannelServer::SetPicker(std::shared_ptr<GeometryPicker> picker)
{
    std::lock_guard lock(pickerMutex_);
    picker_ = std::move(picker);
}

std::shared_ptr<GeometryPicker> GeometryChannelServer::CurrentPicker() const
{
    std::lock_guard lock(pickerMutex_);
    return picker_;
}

void GeometryChannelServer::ServeLoop()
{
    if (!pipe_) {
        // Nothing can ever connect: wait for destruction instead of spinning.
        if (stopEvent_) {
            ::WaitForSingleObject(stopEvent_.Get(), INFINITE);
        }
        return;
    }
    while (running_) {
        switch (io_.Connect(pipe_.Get(), INFINITE)) {
        case PipeIoOutcome::Done:
            ServeClient();
            break;
        case PipeIoOutcome::Stopped:
            return;
        default:
            // A client that came and went before the wait leaves the instance
            // unusable until it is reset.
            PrepareNextInstance();
            EndConnection();
            ::WaitForSingleObject(stopEvent_.Get(), kConnectRetryPauseMs);
            break;
        }
    }
}

void GeometryChannelServer::ServeClient()
{
    const std::optional<std::string> request = ReadRequest();
    if (request && *request == kNeedStlPathRequest) {
        const std::optional<std::string> reply = AnswerGeometryRequest();
        PrepareNextInstance();
        // Without a reply the client's read fails when the connection ends,
        // and the editor offers its own file dialog.
        if (reply && running_) {
            DeliverReply(*reply);
        }
    } else {
        // The client learns that its message was taken when the connection ends.
        PrepareNextInstance();
        const std::shared_ptr<GeometryPicker> picker = CurrentPicker();
        if (request && picker) {
            picker->SetOutputDirectory(Utf8ToWide(*request));
        }
    }
    EndConnection();
}

std::optional<std::string> GeometryChannelServer::AnswerGeometryRequest()
{
    std::shared_ptr<GeometryPicker> picker;
    {
        // Taken together with the running flag, so that the destructor either
        // sees this picker serving and ends its request, or the request is
        // never put to it.
        std::lock_guard lock(pickerMutex_);
        if (!running_) {
            return std::nullopt;
        }
        picker = picker_;
        serving_ = picker;
    }
    if (!picker) {
        return std::string();
    }
    const Result<std::wstring> answer = picker->RequestStlPaths();
    {
        std::lock_guard lock(pickerMutex_);
        serving_.reset();
    }
    if (!answer) {
        // A picker that cannot serve (no window, stopped) must not pass for a
        // user who chose nothing: no reply, and the editor's own dialog serves.
        ::OutputDebugStringW((L"Torla Rigsmith: geometry request left to the editor's own file dialog: " +
                              answer.WideReason()).c_str());
        return std::nullopt;
    }
    std::string reply = WideToUtf8(*answer);
    if (reply.size() > kMaxPipeMessageLength) {
        // The client could not take it whole, and a cut list would name files
        // that do not exist; the answer becomes "nothing chosen".
        ::OutputDebugStringW(L"Torla Rigsmith: STL path list too long for the channel; not sent");
        reply.clear();
    }
    return reply;
}

std::optional<std::string> GeometryChannelServer::ReadRequest()
{
    std::vector<char> buffer(kPipeMessageBufferSize, '\0');
    DWORD bytes = 0;
    // A message longer than the limit fails and is dropped.
    if (io_.Read(pipe_.Get(), buffer.data(), static_cast<DWORD>(kMaxPipeMessageLength), bytes, kSilentClientBoundMs) !=
        PipeIoOutcome::Done) {
        return std::nullopt;
    }
    // The request is the text up to the first NUL byte.
    return std::string(buffer.data());
}

void GeometryChannelServer::DeliverReply(const std::string& reply)
{
    const ULONGLONG deadline = ::GetTickCount64() + kReplyBoundMs;
    if (io_.Write(pipe_.Get(), reply.data(), static_cast<DWORD>(reply.size()), MillisecondsUntil(deadline)) !=
        PipeIoOutcome::Done) {
        return;
    }
    // Ending the connection before the client has read the reply would throw it
    // away; the client closes its end once it has the reply.
    io_.WaitForHangUp(pipe_.Get(), MillisecondsUntil(deadline));
}

void GeometryChannelServer::PrepareNextInstance()
{
    if (!nextPipe_) {
        nextPipe_ = CreateInstance(false);
    }
}

void GeometryChannelServer::EndConnection()
{
    if (nextPipe_) {
        // Closing the served instance ends its client's connection; the next
        // client already has an instance to connect to.
        pipe_ = std::move(nextPipe_);
        return;
    }
    // No second instance could be made: reuse this one. Until the next connect
    // wait begins, clients find the pipe busy and wait for it a little.
    ::DisconnectNamedPipe(pipe_.Get());
}
