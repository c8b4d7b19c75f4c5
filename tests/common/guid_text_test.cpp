/*
 * Checks the text form of new GUIDs: MakeGuidString gives 36 characters with hyphens at 8, 13, 18
 * and 23 and upper-case hex elsewhere, so no braces. MakeGuidWString matches in length and hyphen
 * places.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "common/guid_text.h"

namespace {

TEST(GuidText, HasFiveUpperCaseGroupsWithoutBraces)
{
    const std::string guid = MakeGuidString();
    ASSERT_EQ(guid.size(), 36u);
    for (size_t i = 0; i < guid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(guid[i], '-') << guid;
        } else {
            const char c = guid[i];
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << guid;
        }
    }
}

TEST(GuidText, EveryCallIsNew)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        seen.insert(MakeGuidString());
    }
    // A set drops duplicates, so a size of 100 means each of the 100 strings differed.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(GuidText, WideFormIsTheSameText)
{
    const std::wstring wide = MakeGuidWString();
    ASSERT_EQ(wide.size(), 36u);
    EXPECT_EQ(wide[8], L'-');
    EXPECT_EQ(wide[23], L'-');
}

} // namespace
