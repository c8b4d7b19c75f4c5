#include <gtest/gtest.h>

#include <string>

#include "outputs/machine_bundle_assembly.h"
#include "outputs/machine_preparation.h"
#include "tests/export/export_test_support.h"
#include "tests/export/sample_machine.h"

namespace {

class BundleAssemblyTest : public testing::Test {
protected:
    PreparedMachine Prepare()
    {
        std::wstring guid = kSampleGuid;
        Result<PreparedMachine> prepared = PrepareMachineExport(document_, L"Don't change", &guid);
        EXPECT_TRUE(prepared) << prepared.Reason();
        return prepared ? std::move(*prepared) : PreparedMachine();
    }

    PortableScratchFolder folder_;
    std::wstring document_ = WriteSampleMachine(folder_);
};

TEST_F(BundleAssemblyTest, HoldsBothPayloadsUnchangedMachineFirst)
{
    PreparedMachine prepared = Prepare();
    const Bytes machine = prepared.machinePayload;
    ASSERT_FALSE(machine.empty());
    const Bytes configuration = prepared.configurationPayload;
    const Result<Bytes> bundle = AssembleMachineBundle(std::move(prepared), "Mill", std::nullopt);
    ASSERT_TRUE(bundle);
    const auto entries = OpenSignedFile(*bundle);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->first, "Mill.TorlaSim");
    EXPECT_EQ(entries.at("Mill.TorlaSim"), ToText(machine));
    EXPECT_EQ(entries.at("Mill.TorlaSimCfg"), ToText(configuration));
}

TEST_F(BundleAssemblyTest, CarriesThePostUnderItsOwnName)
{
    const Result<Bytes> bundle =
        AssembleMachineBundle(Prepare(), "Mill", PostFile{"mill3x.pst", ToBytes("post text")});
    ASSERT_TRUE(bundle);
    const auto entries = OpenSignedFile(*bundle);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("mill3x.pst"), "post text");
}

TEST_F(BundleAssemblyTest, RefusesAPostNamedLikeAPayload)
{
    const Result<Bytes> refused =
        AssembleMachineBundle(Prepare(), "Mill", PostFile{"Mill.TorlaSimCfg", ToBytes("x")});
    EXPECT_EQ(refused.Kind(), FailureKind::kInvalidPost);
    EXPECT_NE(refused.Reason().find("Mill.TorlaSimCfg"), std::string::npos) << refused.Reason();
    EXPECT_FALSE(AssembleMachineBundle(PreparedMachine(), "Mill", std::nullopt));
}

TEST_F(BundleAssemblyTest, SameGuidGivesTheSameBundle)
{
    const Result<Bytes> first = AssembleMachineBundle(Prepare(), "Mill", std::nullopt);
    const Result<Bytes> second = AssembleMachineBundle(Prepare(), "Mill", std::nullopt);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

TEST_F(BundleAssemblyTest, CancelledWhenProgressSaysStop)
{
    const Result<Bytes> bundle = AssembleMachineBundle(
        Prepare(), "Mill", std::nullopt, [](ExportStep, std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(bundle.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(bundle.Reason(), kExportCancelled);
}

} // namespace
