#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "common/scoped_handle.h"

namespace {

// Handles are small numbers; 0 is "none". Every free is recorded.
std::vector<int> freed;

struct NumberTraits {
    static int InvalidValue() noexcept { return 0; }
    static void Free(int handle) noexcept { freed.push_back(handle); }
};
using Owner = ScopedHandle<int, NumberTraits>;

// Like a kernel handle: both 0 and -1 mean "none".
struct TwoNoneTraits {
    static int InvalidValue() noexcept { return 0; }
    static bool IsValid(int handle) noexcept { return handle != 0 && handle != -1; }
    static void Free(int handle) noexcept { freed.push_back(handle); }
};
using TwoNoneOwner = ScopedHandle<int, TwoNoneTraits>;

static_assert(!std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner>);
static_assert(std::is_nothrow_move_constructible_v<Owner> && std::is_nothrow_move_assignable_v<Owner>);

class ScopedHandleTest : public testing::Test {
protected:
    void SetUp() override { freed.clear(); }
};

TEST_F(ScopedHandleTest, FreesItsHandleOnceWhenItGoes)
{
    {
        const Owner empty;
        EXPECT_FALSE(empty);
        const Owner owner(7);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.Get(), 7);
    }
    EXPECT_EQ(freed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, MovingHandsOverWithoutFreeing)
{
    {
        Owner first(1);
        Owner second(std::move(first));
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
        EXPECT_EQ(second.Get(), 1);
        EXPECT_TRUE(freed.empty());

        Owner third(3);
        third = std::move(second);  // the handle held before goes at once
        EXPECT_EQ(freed, std::vector<int>{3});
        EXPECT_EQ(third.Get(), 1);

        Owner& alias = third;
        third = std::move(alias);  // moving onto itself keeps the handle
        EXPECT_EQ(third.Get(), 1);
        EXPECT_EQ(freed, std::vector<int>{3});
    }
    EXPECT_EQ(freed, (std::vector<int>{3, 1}));
}

TEST_F(ScopedHandleTest, ReleaseGivesUpAndResetReplaces)
{
    Owner owner(4);
    EXPECT_EQ(owner.Release(), 4);
    EXPECT_FALSE(owner);

    owner.Reset(5);
    owner.Reset(5);  // the handle already held is not freed under the owner
    EXPECT_TRUE(freed.empty());
    owner.Reset(6);
    EXPECT_EQ(freed, std::vector<int>{5});
    owner.Reset();
    EXPECT_EQ(freed, (std::vector<int>{5, 6}));
    EXPECT_FALSE(owner);
}

TEST_F(ScopedHandleTest, EveryNoneValueOfTheTraitsCountsAsEmpty)
{
    {
        TwoNoneOwner failedCall(-1);
        EXPECT_FALSE(failedCall);
        TwoNoneOwner owner(9);
        owner.Reset(-1);
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.Release(), -1);
    }
    EXPECT_EQ(freed, std::vector<int>{9});
}

} // namespace
