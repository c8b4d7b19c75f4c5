// A geometry file that is there but held open without sharing by another
// program (a real one, under the test's control) is not missing: the check
// says it cannot be read, and an export stops with the system's reason and
// the file's path, writing nothing, whether the file was held at the check
// or only became so before the export.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/system_error_text.h"
#include "machine/machine_preflight.h"
#include "outputs/machine_bundle.h"
#include "outputs/machine_installation.h"
#include "tests/export/export_test_support.h"
#include "tests/export/held_file.h"
#include "tests/export/sample_machine.h"

namespace {

// The system's words for a file another program holds without sharing.
const std::string kHeldReason = SystemErrorText(ERROR_SHARING_VIOLATION);

class HeldGeometryTest : public testing::Test {
protected:
    Status ExportBundle(CheckedGeometry* checked = nullptr)
    {
        std::wstring guid = kSampleGuid;
        return WriteMachineBundle(document_, folder_.Path("out/Mill.TorlaSimBundle"), L"Don't change", L"", &guid, {},
                                  checked);
    }

    void ExpectStoppedAtTheHeldFile(const Status& status)
    {
        EXPECT_EQ(status.Kind(), FailureKind::kUnreadableFile) << status.Reason();
        EXPECT_EQ(status.Reason().rfind("cannot read the geometry file " + QuotedPath(geometry_) + ": ", 0), 0u)
            << status.Reason();
        EXPECT_NE(status.Reason().find(kHeldReason), std::string::npos) << status.Reason();
    }

    PortableScratchFolder folder_;
    std::wstring document_ = WriteSampleMachine(folder_);
    std::wstring geometry_ = folder_.Path("machines/Mill/parts/base.stl");
};

TEST_F(HeldGeometryTest, TheCheckSaysTheFileCannotBeReadAndTheExportStops)
{
    HeldFile held(geometry_);
    const MachineCheck check = CheckMachine(document_, L"");
    ASSERT_EQ(check.problems.size(), 1u) << DescribeProblem(check.problems.at(0));
    const MachineProblem& problem = check.problems[0];
    EXPECT_EQ(problem.subject, "\"parts\\base.stl\" of component BASE");
    EXPECT_NE(problem.reason.find("cannot be read (" + kHeldReason), std::string::npos) << problem.reason;
    EXPECT_EQ(problem.reason.find("no such file"), std::string::npos) << problem.reason;
    EXPECT_TRUE(problem.stopsExport);

    ExpectStoppedAtTheHeldFile(ExportBundle());
    EXPECT_FALSE(folder_.Exists("out"));
}

TEST_F(HeldGeometryTest, AFileHeldAfterTheCheckStopsTheExportRatherThanShipTheCheckedBytes)
{
    MachineCheck check = CheckMachine(document_, L"", CheckUse::kBeforeExport);
    ASSERT_GT(check.geometry.BytesKept(), 0u);
    HeldFile held(geometry_);
    ExpectStoppedAtTheHeldFile(ExportBundle(&check.geometry));
    EXPECT_FALSE(folder_.Exists("out"));

    held.Release();
    MachineCheck again = CheckMachine(document_, L"", CheckUse::kBeforeExport);
    EXPECT_TRUE(ExportBundle(&again.geometry)) << "released, the file exports";
    const auto entries = OpenSignedFile(ToBytes(folder_.Read("out/Mill.TorlaSimBundle")));
    EXPECT_EQ(OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim"))).at("parts\\base.stl"), kSampleGeometry);
}

TEST_F(HeldGeometryTest, AnInstallationStopsBeforeMakingAnything)
{
    folder_.Write("simulator/keep.txt", "the simulator's own");
    HeldFile held(geometry_);
    std::wstring guid = kSampleGuid;
    ExpectStoppedAtTheHeldFile(
        InstallMachine(document_, folder_.Path("simulator/"), L"Don't change", L"", &guid));
    EXPECT_FALSE(folder_.Exists("simulator/Mill"));
}

} // namespace
