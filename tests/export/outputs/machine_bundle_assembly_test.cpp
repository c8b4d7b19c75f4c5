#include <gtest/gtest.h>

#include <cryptopp/osrng.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "format/archive_writer.h"
#include "format/parallel_gzip_writer.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "outputs/machine_bundle_assembly.h"
#include "outputs/machine_preparation.h"
#include "tests/export/export_test_support.h"
#include "tests/export/sample_machine.h"

namespace {

class BundleAssemblyTest : public testing::Test {
protected:
    MachineContents Contents()
    {
        std::wstring guid = kSampleGuid;
        Result<MachineContents> contents = ReadMachineContents(document_, L"Don't change", &guid);
        EXPECT_TRUE(contents) << contents.Reason();
        return contents ? std::move(*contents) : MachineContents();
    }

    PreparedMachine Prepare()
    {
        std::wstring guid = kSampleGuid;
        Result<PreparedMachine> prepared = PrepareMachineExport(document_, L"Don't change", &guid);
        EXPECT_TRUE(prepared) << prepared.Reason();
        return prepared ? std::move(*prepared) : PreparedMachine();
    }

    // What the bundle carries when made of the finished payloads: the
    // payloads, as direct installation writes them, and the post.
    std::map<std::string, std::string> EntriesOfFinishedPayloads(const std::optional<PostFile>& post)
    {
        const PreparedMachine prepared = Prepare();
        std::map<std::string, std::string> entries;
        entries["Mill.TorlaSim"] = ToText(prepared.machinePayload);
        entries["Mill.TorlaSimCfg"] = ToText(prepared.configurationPayload);
        if (post) {
            entries[post->name] = ToText(post->bytes);
        }
        return entries;
    }

    PortableScratchFolder folder_;
    std::wstring document_ = WriteSampleMachine(folder_);
};

// The finished payloads, byte for byte, in a bundle whose signature verifies,
// the same bytes whatever the number of workers and wherever the post sorts
// against the payloads: the payload's signature, which comes last, lands in
// its place, and the bundle's own signature covers everything in order.
TEST_F(BundleAssemblyTest, StreamedBundleCarriesTheFinishedPayloads)
{
    // Enough geometry that the payload, and the bundle around it, span several blocks.
    folder_.Write("machines/Mill/parts/base.stl", Noise(3 * kGzipBlockSize + 4321, 5));
    const std::optional<PostFile> posts[] = {
        std::nullopt,
        PostFile{"Fanuc.pst", ToBytes(Noise(kGzipBlockSize + 100, 6))}, // before the payloads
        PostFile{"Mill.TorlaSimA.pst", ToBytes("between the payloads")},
        PostFile{"mill3x.pst", ToBytes("after the payloads")},
    };
    const MachineContents machine = Contents();
    for (const std::optional<PostFile>& post : posts) {
        const std::string label = post ? post->name : "no post";
        const auto expected = EntriesOfFinishedPayloads(post);
        Bytes first;
        for (const unsigned workers : {1u, 3u}) {
            const Result<Bytes> streamed = AssembleMachineBundle(machine, "Mill", post, {}, workers);
            ASSERT_TRUE(streamed) << streamed.Reason();
            EXPECT_TRUE(OpenSignedFile(*streamed) == expected) << label << ", " << workers << " workers";
            if (first.empty()) {
                first = *streamed;
            }
            EXPECT_TRUE(*streamed == first) << label << ", " << workers << " workers";
        }
    }
}

TEST_F(BundleAssemblyTest, HoldsBothPayloadsMachineFirstEachSigned)
{
    const Result<Bytes> bundle = AssembleMachineBundle(Contents(), "Mill", std::nullopt);
    ASSERT_TRUE(bundle) << bundle.Reason();
    const auto entries = OpenSignedFile(*bundle);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->first, "Mill.TorlaSim");
    const auto machine = OpenSignedFile(ToBytes(entries.at("Mill.TorlaSim")));
    EXPECT_EQ(machine.at("parts\\base.stl"), kSampleGeometry);
    EXPECT_EQ(OpenSignedFile(ToBytes(entries.at("Mill.TorlaSimCfg"))).at("config.json"), machine.at("config.json"));
}

TEST_F(BundleAssemblyTest, CarriesThePostUnderItsOwnName)
{
    const Result<Bytes> bundle =
        AssembleMachineBundle(Contents(), "Mill", PostFile{"mill3x.pst", ToBytes("post text")});
    ASSERT_TRUE(bundle);
    const auto entries = OpenSignedFile(*bundle);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("mill3x.pst"), "post text");
}

TEST_F(BundleAssemblyTest, RefusesAPostNamedLikeAPayload)
{
    const Result<Bytes> refused =
        AssembleMachineBundle(Contents(), "Mill", PostFile{"Mill.TorlaSimCfg", ToBytes("x")});
    EXPECT_EQ(refused.Kind(), FailureKind::kInvalidPost);
    EXPECT_NE(refused.Reason().find("Mill.TorlaSimCfg"), std::string::npos) << refused.Reason();
}

TEST_F(BundleAssemblyTest, SameGuidGivesTheSameBundle)
{
    const Result<Bytes> first = AssembleMachineBundle(Contents(), "Mill", std::nullopt);
    const Result<Bytes> second = AssembleMachineBundle(Contents(), "Mill", std::nullopt);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
}

TEST_F(BundleAssemblyTest, CancelledWhenProgressSaysStop)
{
    const Result<Bytes> bundle = AssembleMachineBundle(
        Contents(), "Mill", std::nullopt, [](ExportStep, std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(bundle.Kind(), FailureKind::kCancelled);
    EXPECT_EQ(bundle.Reason(), kExportCancelled);
}

// A geometry file is read when it is archived: one that went since the
// machine was read fails the export, naming the file, instead of shipping a
// machine without it.
TEST_F(BundleAssemblyTest, FailsWhenAGeometryFileGoesBeforeItIsRead)
{
    const MachineContents machine = Contents();
    std::filesystem::remove(folder_.Root() / "machines" / "Mill" / "parts" / "base.stl");
    const Result<Bytes> bundle = AssembleMachineBundle(machine, "Mill", std::nullopt);
    EXPECT_EQ(bundle.Kind(), FailureKind::kUnreadableFile);
    EXPECT_NE(bundle.Reason().find("base.stl"), std::string::npos) << bundle.Reason();
}

} // namespace
