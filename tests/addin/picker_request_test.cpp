// The handoff of one request between the waiting thread and the window that
// answers it: it ends exactly once, and the waiter wakes at its end.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "addin/picker_request.h"

namespace {

using namespace std::chrono_literals;

TEST(PickerRequest, TheFirstEndCountsAndLaterOnesChangeNothing)
{
    struct Case {
        const char* name;
        bool answerFirst;
        std::optional<std::wstring> result;
    };
    // Each case ends the request one way, then tries both ends again. Both must return false and
    // leave Wait's result as the first end set it.
    for (const Case& c : {Case{"answered, then abandoned and answered again", true, L"a.stl"},
                          Case{"abandoned, then answered", false, std::nullopt}}) {
        PickerRequest request;
        EXPECT_TRUE(request.IsOpen()) << c.name;
        if (c.answerFirst) {
            EXPECT_TRUE(request.Answer(L"a.stl")) << c.name;
        } else {
            EXPECT_TRUE(request.Abandon()) << c.name;
        }
        EXPECT_FALSE(request.IsOpen()) << c.name;
        EXPECT_FALSE(request.Abandon()) << c.name;
        EXPECT_FALSE(request.Answer(L"b.stl")) << c.name;
        EXPECT_EQ(request.Wait(), c.result) << c.name;
    }
}

TEST(PickerRequest, AnEmptyAnswerIsAnAnswer)
{
    PickerRequest request;
    // An empty path is a real answer, distinct from the nullopt that an abandoned request gives.
    request.Answer(L"");
    EXPECT_EQ(request.Wait(), std::optional<std::wstring>(L""));
}

TEST(PickerRequest, TheWaiterWakesWhenAnotherThreadEndsTheRequest)
{
    for (const bool answer : {true, false}) {
        auto request = std::make_shared<PickerRequest>();
        auto waiter = std::async(std::launch::async, [request] { return request->Wait(); });
        // 50 ms without a result shows that Wait blocks while the request is open; the 30 s below
        // only bounds a hung test.
        EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout) << "the wait ends only with the request";
        std::thread ender([request, answer] { answer ? request->Answer(L"x.stl") : request->Abandon(); });
        ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(waiter.get(), answer ? std::optional<std::wstring>(L"x.stl") : std::nullopt);
        ender.join();
    }
}

TEST(PickerRequest, AnAnswerAfterTheWaiterHasGoneTouchesOnlyTheSharedRequest)
{
    auto request = std::make_shared<PickerRequest>();
    std::weak_ptr<PickerRequest> seen = request;
    std::shared_ptr<PickerRequest> windowSide = request;
    {
        // The waiter's task owns a moved-in copy, abandons the request and waits; the block ends
        // with its future.
        auto waiter = std::async(std::launch::async, [request = std::move(request)] { request->Abandon(); return request->Wait(); });
        EXPECT_EQ(waiter.get(), std::nullopt);
    }
    // An answer from the window side after the waiter has gone only returns false.
    EXPECT_FALSE(windowSide->Answer(L"late.stl"));
    windowSide.reset();
    // Expired once windowSide lets go, so nothing else kept the request alive.
    EXPECT_TRUE(seen.expired());
}

} // namespace
