#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "addin/geometry_channel_server.h"
#include "addin/pipe_security.h"
#include "common/geometry_pipe_protocol.h"
#include "common/pipe_io.h"
#include "common/text_encoding.h"
#include "tests/support/wait_until.h"
#include "wrapper/geometry_pipe_client.h"

namespace {

using namespace std::chrono_literals;

// Answers requests the way a test tells it to, and records what it was given.
class ScriptedPicker : public GeometryPicker {
public:
    explicit ScriptedPicker(std::wstring answer = L"", bool holdUntilReleased = false)
        : answer_(std::move(answer)),
          started_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, holdUntilReleased ? FALSE : TRUE, nullptr))
    {
    }

    Result<std::wstring> RequestStlPaths() override
    {
        ::SetEvent(started_.Get());
        ::WaitForSingleObject(release_.Get(), 30000);
        std::lock_guard lock(mutex_);
        ++requests_;
        if (shutDown_) {
            return Status::Failure(FailureKind::kUnexpected, "stopped");
        }
        return answer_;
    }
    void SetOutputDirectory(const std::wstring& directory) override
    {
        std::lock_guard lock(mutex_);
        outputDirectory_ = directory;
        ++folderMessages_;
    }
    void Shutdown() override
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        ::SetEvent(release_.Get());
    }

    bool WaitUntilShown() const { return ::WaitForSingleObject(started_.Get(), 10000) == WAIT_OBJECT_0; }
    void Release() const { ::SetEvent(release_.Get()); }
    std::wstring OutputDirectory() const
    {
        std::lock_guard lock(mutex_);
        return outputDirectory_;
    }
    int FolderMessages() const
    {
        std::lock_guard lock(mutex_);
        return folderMessages_;
    }
    int Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::wstring answer_;
    UniqueHandle started_;
    UniqueHandle release_;
    mutable std::mutex mutex_;
    std::wstring outputDirectory_ = L"<unset>";
    int folderMessages_ = 0;
    int requests_ = 0;
    bool shutDown_ = false;
};

// Answers each request with the output folder it has at that moment, so a
// request that follows a folder message shows that the message came first.
class FolderEchoPicker : public GeometryPicker {
public:
    Result<std::wstring> RequestStlPaths() override
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        return folder_;
    }
    void SetOutputDirectory(const std::wstring& directory) override
    {
        std::lock_guard lock(mutex_);
        folder_ = directory;
    }
    void Shutdown() override {}
    int Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::wstring folder_;
    int requests_ = 0;
};

// Has no window to show, as a picker that could not be made.
class WindowlessPicker : public GeometryPicker {
public:
    Result<std::wstring> RequestStlPaths() override
    {
        return Status::Failure(FailureKind::kUnexpected, "the STL picker has no window");
    }
    void SetOutputDirectory(const std::wstring&) override {}
    void Shutdown() override {}
};

constexpr DWORD kIoTimeoutMs = 30000;

// The channel's bounds, as the test measures time.
constexpr std::chrono::milliseconds kSilentClientBound{GeometryChannelServer::kSilentClientBoundMs};
constexpr std::chrono::milliseconds kReplyBound{GeometryChannelServer::kReplyBoundMs};
constexpr std::chrono::milliseconds kBusyPipeWait{kBusyPipeWaitMs};
// The server's deadlines come from the system's tick count, which may run a
// tick behind the test's clock.
constexpr std::chrono::milliseconds kClockSlack{100};

// Opens the pipe the way a client that never waits for a busy pipe would.
UniqueHandle OpenWithoutWaiting(const std::string& name)
{
    UniqueHandle pipe(::CreateFileW(Utf8ToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (pipe && !::SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) {
        return {};
    }
    return pipe;
}

bool WriteRaw(HANDLE pipe, const std::string& bytes)
{
    PipeIo io;
    return io.Write(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), kIoTimeoutMs) == PipeIoOutcome::Done;
}

// The reply, or nothing when the server ended the connection without one.
std::optional<std::string> ReadReply(HANDLE pipe)
{
    std::string reply(kPipeMessageBufferSize, '\0');
    DWORD read = 0;
    PipeIo io;
    if (io.Read(pipe, reply.data(), static_cast<DWORD>(reply.size()), read, kIoTimeoutMs) != PipeIoOutcome::Done) {
        return std::nullopt;
    }
    reply.resize(read);
    return reply;
}

std::optional<std::string> Exchange(const std::string& name, const std::string& message)
{
    const UniqueHandle pipe = OpenGeometryPipe(name);
    if (!pipe || !WriteRaw(pipe.Get(), message)) {
        ADD_FAILURE() << "could not send to the pipe";
        return std::nullopt;
    }
    return ReadReply(pipe.Get());
}

std::string Request(const std::string& name)
{
    return Exchange(name, std::string(kNeedStlPathRequest)).value_or("<no reply>");
}

class GeometryChannelTest : public testing::Test {
protected:
    std::unique_ptr<GeometryChannelServer> server_ = std::make_unique<GeometryChannelServer>();
    const std::string& Name() const { return server_->PipeName(); }
};

TEST_F(GeometryChannelTest, NameIsPrefixAnd32UpperCaseHexDigits)
{
    ASSERT_TRUE(server_->IsListening());
    const std::string& name = Name();
    ASSERT_EQ(name.size(), 41u);
    EXPECT_EQ(name.substr(0, 9), "\\\\.\\pipe\\");
    for (char c : name.substr(9)) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << name;
    }
    GeometryChannelServer other;
    EXPECT_NE(other.PipeName(), name);
}

TEST_F(GeometryChannelTest, RequestWithoutPickerGetsAnEmptyReplyAtOnce)
{
    EXPECT_EQ(RequestStlPathsOverPipe(Name()), std::optional<std::string>(""));
}

TEST_F(GeometryChannelTest, RequestIsAnsweredWithThePickersListInUtf8)
{
    auto picker = std::make_shared<ScriptedPicker>(L"C:\\Caf\u00E9\\Base.stl@0xb70000;D:\\a.stl");
    server_->SetPicker(picker);
    EXPECT_EQ(RequestStlPathsOverPipe(Name()), std::optional<std::string>("C:\\Caf\xC3\xA9\\Base.stl@0xb70000;D:\\a.stl"));
    EXPECT_EQ(Request(Name()), "C:\\Caf\xC3\xA9\\Base.stl@0xb70000;D:\\a.stl");
}

TEST_F(GeometryChannelTest, CancelledPickerGivesAnEmptyReply)
{
    server_->SetPicker(std::make_shared<ScriptedPicker>(L""));
    EXPECT_EQ(Request(Name()), "");
}

// An empty reply means "the user chose nothing"; a picker that cannot serve
// gives none, so the editor host program offers its own file dialog.
TEST_F(GeometryChannelTest, PickerThatCannotServeGetsNoReplySoTheClientFallsBack)
{
    server_->SetPicker(std::make_shared<WindowlessPicker>());
    EXPECT_EQ(RequestStlPathsOverPipe(Name()), std::nullopt);
    EXPECT_TRUE(SendOutputFolderMessage(Name(), "C:\\T\\Rigsmith\\")) << "the channel still serves";
    server_->SetPicker(std::make_shared<ScriptedPicker>(L"next.stl"));
    EXPECT_EQ(RequestStlPathsOverPipe(Name()), std::optional<std::string>("next.stl"));
}

struct MessageCase {
    const char* name;
    std::string message;
    bool isRequest;
    std::wstring folderAfter;
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

class ChannelMessageTest : public GeometryChannelTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(ChannelMessageTest, RequestOrFolder)
{
    auto picker = std::make_shared<ScriptedPicker>(L"X.stl");
    server_->SetPicker(picker);
    const std::optional<std::string> reply = Exchange(Name(), GetParam().message);
    if (GetParam().isRequest) {
        EXPECT_EQ(reply, std::optional<std::string>("X.stl"));
    } else {
        EXPECT_EQ(reply, std::nullopt) << "a folder message gets no reply";
    }
    // Messages are served one after another: once this request is answered, the
    // one before it has been handled.
    EXPECT_EQ(Request(Name()), "X.stl");
    EXPECT_EQ(picker->OutputDirectory(), GetParam().folderAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelMessageTest,
    testing::Values(MessageCase{"Exact", "Need stl path", true, L"<unset>"},
                    MessageCase{"TrailingNul", std::string("Need stl path\0", 14), true, L"<unset>"},
                    MessageCase{"TextAfterNulIgnored", std::string("Need stl path\0junk", 18), true, L"<unset>"},
                    MessageCase{"OtherCaseIsAFolder", "need stl path", false, L"need stl path"},
                    MessageCase{"TrailingBlankIsAFolder", "Need stl path ", false, L"Need stl path "},
                    MessageCase{"ZeroLengthSetsAnEmptyFolder", "", false, L""},
                    MessageCase{"FolderInUtf8", "C:\\Temp\\Caf\xC3\xA9\\Rigsmith\\", false,
                                L"C:\\Temp\\Caf\u00E9\\Rigsmith\\"},
                    MessageCase{"InvalidUtf8Replaced", "C:\\T\xFF\\", false, L"C:\\T\xFFFD\\"},
                    MessageCase{"LongestMessageReadWhole", std::string(10239, 'f'), false, std::wstring(10239, L'f')},
                    MessageCase{"TooLongMessageDropped", std::string(10240, 'f'), false, L"<unset>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryChannelTest, FolderMessageFromTheClientSide)
{
    auto picker = std::make_shared<ScriptedPicker>(L"");
    server_->SetPicker(picker);
    EXPECT_TRUE(SendOutputFolderMessage(Name(), "C:\\Users\\u\\Temp\\Rigsmith\\"));
    Request(Name());
    EXPECT_EQ(picker->OutputDirectory(), L"C:\\Users\\u\\Temp\\Rigsmith\\");
}

TEST_F(GeometryChannelTest, SecondClientWhileARequestIsOpenGetsItsFallbackAfterAboutASecond)
{
    auto picker = std::make_shared<ScriptedPicker>(L"first.stl", true);
    server_->SetPicker(picker);
    auto first = std::async(std::launch::async, [&] { return RequestStlPathsOverPipe(Name()); });
    ASSERT_TRUE(picker->WaitUntilShown());

    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenGeometryPipe(Name()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
    EXPECT_GE(std::chrono::steady_clock::now() - before, kBusyPipeWait - kClockSlack)
        << "a busy pipe is waited for a little";

    before = std::chrono::steady_clock::now();
    EXPECT_EQ(RequestStlPathsOverPipe(Name()), std::nullopt);
    EXPECT_FALSE(SendOutputFolderMessage(Name(), "C:\\Other\\"));
    // Two clients, each waiting for the busy pipe once, far less than the picker stays open.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2 * 2 * kBusyPipeWait)
        << "but not for as long as the picker is open";

    picker->Release();
    EXPECT_EQ(first.get(), std::optional<std::string>("first.stl"));
    EXPECT_EQ(picker->OutputDirectory(), L"<unset>") << "the refused folder message never arrived";
}

// Whenever a client has been served, the instance for the next one is there
// already: a client that never waits for a busy pipe is never refused.
TEST_F(GeometryChannelTest, EachClientFindsThePipeFreeTheMomentThePreviousOneWasServed)
{
    auto picker = std::make_shared<FolderEchoPicker>();
    server_->SetPicker(picker);
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        const std::string folder = "C:\\Temp\\Rigsmith" + std::to_string(round) + "\\";
        {
            const UniqueHandle pipe = OpenWithoutWaiting(Name());
            ASSERT_TRUE(pipe) << "folder message of round " << round << ", error " << ::GetLastError();
            ASSERT_TRUE(WriteRaw(pipe.Get(), folder));
            // The server ends the connection once it has taken the message.
            EXPECT_EQ(ReadReply(pipe.Get()), std::nullopt);
        }
        const UniqueHandle pipe = OpenWithoutWaiting(Name());
        ASSERT_TRUE(pipe) << "request of round " << round << ", error " << ::GetLastError();
        ASSERT_TRUE(WriteRaw(pipe.Get(), std::string(kNeedStlPathRequest)));
        EXPECT_EQ(ReadReply(pipe.Get()), std::optional<std::string>(folder));
    }
    EXPECT_EQ(picker->Requests(), kRounds);
}

TEST_F(GeometryChannelTest, RequestsInARowFromTheClientAreAllAnswered)
{
    auto picker = std::make_shared<FolderEchoPicker>();
    server_->SetPicker(picker);
    for (int round = 0; round < 25; ++round) {
        const std::string folder = "D:\\W" + std::to_string(round) + "\\";
        ASSERT_TRUE(SendOutputFolderMessage(Name(), folder)) << round;
        ASSERT_EQ(RequestStlPathsOverPipe(Name()), std::optional<std::string>(folder)) << round;
        ASSERT_EQ(RequestStlPathsOverPipe(Name()), std::optional<std::string>(folder)) << round;
    }
}

TEST_F(GeometryChannelTest, ReplacedPickerStaysAliveUntilItsRequestReturns)
{
    auto picker = std::make_shared<ScriptedPicker>(L"old.stl", true);
    std::weak_ptr<ScriptedPicker> watch = picker;
    server_->SetPicker(picker);
    auto first = std::async(std::launch::async, [&] { return RequestStlPathsOverPipe(Name()); });
    ASSERT_TRUE(picker->WaitUntilShown());

    server_->SetPicker(std::make_shared<ScriptedPicker>(L"new.stl"));
    ScriptedPicker* raw = picker.get();
    picker.reset();
    EXPECT_FALSE(watch.expired());

    raw->Release();
    EXPECT_EQ(first.get(), std::optional<std::string>("old.stl"));
    EXPECT_EQ(Request(Name()), "new.stl");
    EXPECT_TRUE(watch.expired());
}

TEST_F(GeometryChannelTest, ListTooLongForTheChannelIsNotSentCut)
{
    server_->SetPicker(std::make_shared<ScriptedPicker>(std::wstring(10240, L'p')));
    EXPECT_EQ(Request(Name()), "");
    server_->SetPicker(std::make_shared<ScriptedPicker>(std::wstring(10239, L'p')));
    EXPECT_EQ(Request(Name()), std::string(10239, 'p'));
    // Three bytes per unit in UTF-8: 3414 units make 10242 bytes.
    server_->SetPicker(std::make_shared<ScriptedPicker>(std::wstring(3414, L'\u20AC')));
    EXPECT_EQ(Request(Name()), "");
}

TEST_F(GeometryChannelTest, ClientThatVanishesDoesNotStopTheServer)
{
    {
        const UniqueHandle pipe = OpenGeometryPipe(Name());
        ASSERT_TRUE(pipe);
    }
    {
        // Connects, asks and leaves before the answer.
        const UniqueHandle pipe = OpenGeometryPipe(Name());
        ASSERT_TRUE(pipe);
        ASSERT_TRUE(WriteRaw(pipe.Get(), std::string(kNeedStlPathRequest)));
    }
    server_->SetPicker(std::make_shared<ScriptedPicker>(L"still.stl"));
    EXPECT_EQ(Request(Name()), "still.stl");
}

// Destroys the server on another thread and reports whether that finished in
// time; a destruction that hangs is reported, not waited for.
bool DestroysPromptly(std::unique_ptr<GeometryChannelServer> server)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([s = std::move(server), done]() mutable {
        s.reset();
        done->set_value();
    }).detach();
    // Sooner than the shortest bound the server would otherwise sit out.
    return finished.wait_for(kReplyBound * 3 / 5) == std::future_status::ready;
}

// Clients that hang at some point of the exchange, holding their end open.
struct HangingClientCase {
    const char* name;
    const char* request;         // null: sends nothing at all
    std::size_t replyLength;     // the picker's answer, in bytes
    friend void PrintTo(const HangingClientCase& c, std::ostream* os) { *os << c.name; }
};

class HangingClientTest : public GeometryChannelTest, public testing::WithParamInterface<HangingClientCase> {
protected:
    std::shared_ptr<ScriptedPicker> picker_ =
        std::make_shared<ScriptedPicker>(std::wstring(GetParam().replyLength, L'r'));
    UniqueHandle hanging_;

    // Connects (the server is then busy with it) and sends its request, if
    // any, and waits until the picker has answered it (the server then delivers
    // the reply); then reads nothing more, ever.
    void ConnectHangingClient()
    {
        server_->SetPicker(picker_);
        hanging_ = OpenGeometryPipe(Name());
        ASSERT_TRUE(hanging_);
        if (GetParam().request != nullptr) {
            ASSERT_TRUE(WriteRaw(hanging_.Get(), GetParam().request));
            ASSERT_TRUE(WaitUntil([this] { return picker_->Requests() == 1; }));
        }
    }
};

TEST_P(HangingClientTest, DoesNotKeepTheServerFromStopping)
{
    ASSERT_NO_FATAL_FAILURE(ConnectHangingClient());
    EXPECT_TRUE(DestroysPromptly(std::move(server_)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HangingClientTest,
    testing::Values(HangingClientCase{"SaysNothing", nullptr, 5},
                    HangingClientCase{"NeverReadsAShortReply", "Need stl path", 5},
                    // Longer than the pipe's buffer: writing the reply itself waits for the client.
                    HangingClientCase{"NeverReadsALongReply", "Need stl path", 10000}),
    [](const auto& info) { return std::string(info.param.name); });

// The next client has its instance as soon as the hanging one has its answer,
// and is served once the server has given up on the hanging one: when the
// reply bound has passed, not before and not much later.
class UnreadReplyTest : public HangingClientTest {};

TEST_P(UnreadReplyTest, HoldsUpTheNextClientForTheReplyBound)
{
    // The server's bound starts after the request was written.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(ConnectHangingClient());
    auto next = std::async(std::launch::async, [&] { return RequestStlPathsOverPipe(Name()); });
    ASSERT_EQ(next.wait_until(start + 2 * kReplyBound), std::future_status::ready);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(next.get(), std::optional<std::string>(std::string(GetParam().replyLength, 'r')));
    EXPECT_GE(waited, kReplyBound - kClockSlack) << "the hanging client had its whole bound";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadReplyTest,
    testing::Values(HangingClientCase{"Short", "Need stl path", 5}, HangingClientCase{"Long", "Need stl path", 10000}),
    [](const auto& info) { return std::string(info.param.name); });

// A client that connects and says nothing holds the pipe for the silent
// client's bound, then loses its connection; the server goes on.
TEST_F(GeometryChannelTest, SilentClientLosesItsConnectionAfterItsBound)
{
    server_->SetPicker(std::make_shared<ScriptedPicker>(L"after.stl"));
    const auto start = std::chrono::steady_clock::now();
    const UniqueHandle silent = OpenGeometryPipe(Name());
    ASSERT_TRUE(silent);
    char byte = 0;
    DWORD read = 0;
    PipeIo io;
    // The read ends when the server closes the connection.
    EXPECT_EQ(io.Read(silent.Get(), &byte, 1, read, 2 * GeometryChannelServer::kSilentClientBoundMs),
              PipeIoOutcome::Failed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, kSilentClientBound - kClockSlack) << "the client had its whole bound";
    EXPECT_LT(waited, 2 * kSilentClientBound);
    EXPECT_EQ(Request(Name()), "after.stl");
}

TEST_F(GeometryChannelTest, DestructionWhileWaitingForAClientEndsPromptly)
{
    // Once a client has been served, the server waits for the next one.
    EXPECT_EQ(Request(Name()), "");
    EXPECT_TRUE(DestroysPromptly(std::move(server_)));
}

TEST_F(GeometryChannelTest, DestructionRightAfterConstructionEndsPromptly)
{
    EXPECT_TRUE(DestroysPromptly(std::move(server_)));
}

TEST_F(GeometryChannelTest, DestructionWhileAPickerIsOpenEndsTheRequest)
{
    auto picker = std::make_shared<ScriptedPicker>(L"never.stl", true);
    server_->SetPicker(picker);
    auto request = std::async(std::launch::async, [&] { return RequestStlPathsOverPipe(Name()); });
    ASSERT_TRUE(picker->WaitUntilShown());
    const std::string name = Name();
    EXPECT_TRUE(DestroysPromptly(std::move(server_)));
    EXPECT_NE(request.get(), std::optional<std::string>("never.stl"));
    EXPECT_FALSE(OpenGeometryPipe(name)) << "the pipe is gone with the server";
}

// A new run of the editor host program gives the server a new picker while
// the old one still holds a request of the last run: that one ends too.
TEST_F(GeometryChannelTest, DestructionWhileAnEarlierPickerHoldsARequestEndsIt)
{
    auto earlier = std::make_shared<ScriptedPicker>(L"never.stl", true);
    server_->SetPicker(earlier);
    auto request = std::async(std::launch::async, [&] { return RequestStlPathsOverPipe(Name()); });
    ASSERT_TRUE(earlier->WaitUntilShown());
    server_->SetPicker(std::make_shared<ScriptedPicker>(L"current.stl", true));
    EXPECT_TRUE(DestroysPromptly(std::move(server_)));
    // The detached destruction must not outlive the test's pickers waiting for ever.
    earlier->Release();
    EXPECT_NE(request.get(), std::optional<std::string>("never.stl"));
}

// A pipe under the name the editor host program was given that is not the
// add-in's: whoever serves it takes the folder message in part or not at all.
struct ForeignPipeCase {
    const char* name;
    DWORD bufferBytes;
    bool readsTheMessage;
    friend void PrintTo(const ForeignPipeCase& c, std::ostream* os) { *os << c.name; }
};

class ForeignPipeTest : public testing::TestWithParam<ForeignPipeCase> {
protected:
    std::string name_ = std::string(kPipeNamePrefix) + "RigsmithForeign" + std::to_string(::GetCurrentProcessId()) +
                        "_" + std::to_string(::GetTickCount64());
    UniqueHandle pipe_{::CreateNamedPipeW(Utf8ToWide(name_).c_str(), PIPE_ACCESS_DUPLEX,
                                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                          GetParam().bufferBytes, GetParam().bufferBytes, 0, nullptr)};
    UniqueHandle testEnds_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread reader_;

    void SetUp() override
    {
        ASSERT_TRUE(pipe_);
        if (GetParam().readsTheMessage) {
            // Takes the message and then keeps the connection open without a word.
            reader_ = std::thread([this] {
                ::ConnectNamedPipe(pipe_.Get(), nullptr);
                std::string buffer(kPipeMessageBufferSize, '\0');
                DWORD read = 0;
                ::ReadFile(pipe_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr);
                ::WaitForSingleObject(testEnds_.Get(), 60000);
            });
        }
    }
    void TearDown() override
    {
        ::SetEvent(testEnds_.Get());
        if (reader_.joinable()) {
            // Releases a reader that never saw a client.
            UniqueHandle(::CreateFileW(Utf8ToWide(name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
            reader_.join();
        }
    }
};

TEST_P(ForeignPipeTest, FolderMessageGivesUpAfterItsBound)
{
    const auto start = std::chrono::steady_clock::now();
    auto sent = std::async(std::launch::async, [&] { return SendOutputFolderMessage(name_, "C:\\T\\Rigsmith\\"); });
    const std::chrono::milliseconds bound{kFolderMessageBoundMs};
    ASSERT_EQ(sent.wait_until(start + 2 * bound), std::future_status::ready);
    const Status status = sent.get();
    EXPECT_FALSE(status) << "the message was not seen taken";
    EXPECT_EQ(status.Reason(), "the add-in did not take the message on " + QuotedPath(Utf8ToWide(name_)) +
                                   " within 5 seconds");
    EXPECT_GE(std::chrono::steady_clock::now() - start, bound - kClockSlack) << "the pipe had its whole bound";
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignPipeTest,
                         testing::Values(ForeignPipeCase{"NeverReadsAndHasNoBuffer", 0, false},
                                         ForeignPipeCase{"NeverReadsButBuffers", 4096, false},
                                         ForeignPipeCase{"ReadsButNeverEndsTheConnection", 4096, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PipeSecurity, AdmitsOnlyTheCurrentUserAndNoNetworkLogon)
{
    CurrentUserOnlySecurity security;
    ASSERT_NE(security.Attributes(), nullptr);
    wchar_t* sddl = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        security.Attributes()->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
    const std::wstring text(sddl);
    ::LocalFree(sddl);
    EXPECT_EQ(text.rfind(L"D:P(D;;GA;;;NU)(A;;GA;;;S-1-5-", 0), 0u) << text;
    EXPECT_EQ(text.find(L";;;WD)"), std::wstring::npos) << "no access for everyone: " << text;
}

} // namespace
