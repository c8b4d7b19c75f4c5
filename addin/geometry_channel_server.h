#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "addin/geometry_picker.h"
#include "addin/pipe_security.h"
#include "common/pipe_io.h"
#include "common/unique_handle.h"

// The add-in's end of the private pipe to the editor host program, under a
// fresh GUID name, served one client at a time on a thread of its own from
// construction to destruction.
//
// While a client is served it holds the only pipe instance, so anyone else
// finds the pipe busy. Before that client can learn that it has been served
// (its reply, or the end of the connection after a message without one), the
// instance for the next client is made, so a request that follows at once
// finds the pipe free.
class GeometryChannelServer {
public:
    // A client writes its request straight after opening; one that connects
    // and then says nothing loses its connection after this long, so that it
    // cannot hold the pipe for ever.
    static constexpr DWORD kSilentClientBoundMs = 10000;
    // From the start of a reply until the client has taken it and closed its
    // end. Our client is already waiting in its read when the answer is
    // ready, so this takes milliseconds; the bound only stops a client that
    // hangs or never reads from keeping the next one waiting without end.
    static constexpr DWORD kReplyBoundMs = 5000;

    GeometryChannelServer();
    ~GeometryChannelServer();
    GeometryChannelServer(const GeometryChannelServer&) = delete;
    GeometryChannelServer& operator=(const GeometryChannelServer&) = delete;

    // "\\.\pipe\" and 32 upper-case hexadecimal digits; the same for the life of the object.
    [[nodiscard]] const std::string& PipeName() const noexcept { return pipeName_; }
    // False when the pipe could not be created: every client then finds no pipe.
    [[nodiscard]] bool IsListening() const noexcept { return listening_; }

    // The picker that answers geometry requests. A picker that is replaced while it
    // serves a request stays alive until that request has returned; the end of
    // the server ends that request too.
    void SetPicker(std::shared_ptr<GeometryPicker> picker);
    [[nodiscard]] std::shared_ptr<GeometryPicker> CurrentPicker() const;

private:
    void ServeLoop();
    void ServeClient();
    std::optional<std::string> AnswerGeometryRequest();
    std::optional<std::string> ReadRequest();
    void DeliverReply(const std::string& reply);
    void PrepareNextInstance();
    void EndConnection();
    UniqueHandle CreateInstance(bool first);

    std::string pipeName_;
    CurrentUserOnlySecurity security_;
    UniqueHandle stopEvent_;
    // Touched only by the server thread once it runs: the instance of the
    // client being served (or awaited), and the one made for the next client.
    UniqueHandle pipe_;
    UniqueHandle nextPipe_;
    PipeIo io_;
    bool listening_ = false;
    std::atomic<bool> running_{true};
    mutable std::mutex pickerMutex_;
    std::shared_ptr<GeometryPicker> picker_;
    // The picker whose request the server thread waits for, current or not.
    std::shared_ptr<GeometryPicker> serving_;
    std::thread serverThread_;
};
