/*
 * Checks each release in the shared table against the host-version rules: VersionBaseOfRelease
 * gives the release's base, or 0 for a release outside the table, and AnswerWithinWindow returns a
 * probed version unchanged only when the probe is marked answeredAsGiven, otherwise the base, even
 * at INT_MAX and INT_MIN.
 */
#include <gtest/gtest.h>

#include <climits>

#include "addin/host/host_version.h"
#include "tests/host/expected_version_bases.h"

namespace {

TEST(HostVersion, EveryReleaseAnswersWithinItsOwnWindowOnly)
{
    for (const ExpectedVersionBase& expected : kExpectedVersionBases) {
        const int base = host::VersionBaseOfRelease(expected.release);
        EXPECT_EQ(base, expected.base) << expected.release;
        for (const VersionProbe& probe : kVersionProbes) {
            const int version = ProbeVersion(probe, expected.base);
            EXPECT_EQ(host::AnswerWithinWindow(base, version), probe.answeredAsGiven ? version : expected.base)
                << expected.release << " " << probe.name;
        }
    }
}

TEST(HostVersion, UnknownReleaseHasNoBase)
{
    EXPECT_EQ(host::VersionBaseOfRelease(2020), 0);
    EXPECT_EQ(host::VersionBaseOfRelease(2028), 0);
}

TEST(HostVersion, ExtremeVersionsDoNotOverflow)
{
    EXPECT_EQ(host::AnswerWithinWindow(2900, INT_MAX), 2900);
    EXPECT_EQ(host::AnswerWithinWindow(2900, INT_MIN), 2900);
}

} // namespace
