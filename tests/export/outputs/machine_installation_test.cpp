/*
 * Tests GetSimulatorMachineFolder and InstallMachine. InstallMachine writes a machine's payloads,
 * the same bytes a bundle carries, plus an optional post into the machine's own folder under the
 * simulator's folder in APPDATA. The fixture points APPDATA into the scratch folder. Before each
 * installation, Install creates the simulator folder holding another machine, so the tests can
 * check that this machine is left untouched. The tests cover the folder lookup, repeat
 * installations, refused posts, and failures partway through. Each failure must leave every file,
 * and on a first installation the absence of the machine's folder, as it was.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <iterator>

#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "outputs/file_replacement.h"
#include "outputs/machine_bundle.h"
#include "outputs/machine_installation.h"
#include "tests/export/export_test_support.h"
#include "tests/export/held_file.h"
#include "tests/export/outputs/failing_writers.h"
#include "tests/export/sample_machine.h"
#include "tests/support/scratch_folder.h"

namespace {

// APPDATA points into the test's own folder for this test process.
class InstallationTest : public testing::Test {
protected:
    // The simulator folder is found only if it exists as a folder, so writing another machine's
    // file first creates it. The returned path ends in a backslash.
    std::wstring MakeSimulatorFolder()
    {
        folder_.Write("AppData/Torla Pelora/MachineCfg/Other/Other.TorlaSim", "another machine");
        return GetSimulatorMachineFolder();
    }

    // Copies the GUID into a local because InstallMachine takes it by pointer, keeping each call's
    // GUID independent.
    bool Install(const std::wstring& post = L"", const wchar_t* machineGuid = kSampleGuid)
    {
        std::wstring guid = machineGuid;
        const Status installed = InstallMachine(document_, MakeSimulatorFolder(), L"Don't change", post, &guid);
        lastFailure_ = installed.Reason();
        return installed.Ok();
    }

    // Where the sample machine named Mill is installed, relative to the scratch folder.
    static constexpr char kMachineFolder[] = "AppData/Torla Pelora/MachineCfg/Mill/";

    std::string Installed(std::string_view name) { return folder_.Read(std::string(kMachineFolder) + std::string(name)); }

    PortableScratchFolder folder_;
    // Declared after folder_ and before document_, so APPDATA is computed from an existing folder
    // before the sample machine is written.
    std::wstring appData_ = folder_.Path("AppData");
    ScopedEnvironmentVariable appDataVariable_{L"APPDATA", appData_};
    std::wstring document_ = WriteSampleMachine(folder_);
    std::string lastFailure_;
};

TEST_F(InstallationTest, SimulatorFolderIsFoundOnlyAsAFolder)
{
    // Walks the cases in turn: no folder, a file with the folder's name, a real folder that gives
    // APPDATA plus the path with a trailing backslash, and APPDATA unset.
    EXPECT_EQ(GetSimulatorMachineFolder(), L"");
    folder_.Write("AppData/Torla Pelora/MachineCfg", "a file, not a folder");
    EXPECT_EQ(GetSimulatorMachineFolder(), L"");
    std::filesystem::remove(folder_.Root() / "AppData" / "Torla Pelora" / "MachineCfg");
    folder_.Write("AppData/Torla Pelora/MachineCfg/x", "");
    EXPECT_EQ(GetSimulatorMachineFolder(), appData_ + L"\\Torla Pelora\\MachineCfg\\");
    // A null value unsets APPDATA for the rest of this scope.
    const ScopedEnvironmentVariable unset(L"APPDATA", nullptr);
    EXPECT_EQ(GetSimulatorMachineFolder(), L"");
}

// As everywhere in the product, an APPDATA that does not fit 259 characters
// names no folder rather than a cut-off one.
TEST_F(InstallationTest, OverlongAppDataMeansNoSimulatorFolder)
{
    // Two 120-character names give 249 characters before the scratch root is even added, so the
    // path exceeds 259; the assertion makes sure of it.
    const std::string deep = "AppData/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    folder_.Write(deep + "/Torla Pelora/MachineCfg/x", "");
    const std::wstring longAppData = folder_.Path(deep);
    ASSERT_GT(longAppData.size(), 259u);
    const ScopedEnvironmentVariable longVariable(L"APPDATA", longAppData);
    EXPECT_EQ(GetSimulatorMachineFolder(), L"");
}

TEST_F(InstallationTest, WritesTheBundlesPayloadsIntoTheMachinesFolder)
{
    // Installs, then writes a bundle of the same document and compares: each installed file must
    // equal the bundle's entry of the same name byte for byte.
    ASSERT_TRUE(Install()) << lastFailure_;
    std::wstring guid = kSampleGuid;
    ASSERT_TRUE(WriteMachineBundle(document_, folder_.Path("out/b.TorlaSimBundle"), L"Don't change", L"", &guid));
    Bytes bundle;
    ASSERT_EQ(ReadWholeFile(folder_.Path("out/b.TorlaSimBundle"), bundle), kWholeFileRead);
    const auto entries = OpenSignedFile(bundle);
    EXPECT_EQ(Installed("Mill.TorlaSim"), entries.at("Mill.TorlaSim"));
    EXPECT_EQ(Installed("Mill.TorlaSimCfg"), entries.at("Mill.TorlaSimCfg"));
    EXPECT_EQ(folder_.Read("AppData/Torla Pelora/MachineCfg/Other/Other.TorlaSim"), "another machine");
}

TEST_F(InstallationTest, SecondInstallationReplacesFilesAndKeepsTheEarlierPost)
{
    folder_.Write("posts/mill3x.pst", "first post");
    // First installation with a post, then a stale machine file and a file of the user's own are
    // put in the machine folder.
    ASSERT_TRUE(Install(folder_.Path("posts/mill3x.pst"))) << lastFailure_;
    EXPECT_EQ(Installed("mill3x.pst"), "first post");
    folder_.Write(std::string(kMachineFolder) + "Mill.TorlaSim", "stale");
    folder_.Write(std::string(kMachineFolder) + "notes.txt", "the user's own file");

    // An installation without a post replaces the machine file but keeps the earlier post and the
    // user's file.
    ASSERT_TRUE(Install()) << lastFailure_;
    EXPECT_NE(Installed("Mill.TorlaSim"), "stale");
    EXPECT_EQ(Installed("mill3x.pst"), "first post");
    EXPECT_EQ(Installed("notes.txt"), "the user's own file");

    folder_.Write("posts/mill3x.pst", "second post");
    // An installation with a new post replaces the old one.
    ASSERT_TRUE(Install(folder_.Path("posts/mill3x.pst"))) << lastFailure_;
    EXPECT_EQ(Installed("mill3x.pst"), "second post");
}

TEST_F(InstallationTest, RefusesAPostThatWouldOverwriteAPayload)
{
    folder_.Write("posts/mill.torlasimcfg", "not a configuration");
    // The post's name matches the configuration payload apart from letter case, so it is refused.
    // A missing post is refused too. Neither case creates the machine folder, so the post is
    // checked before anything is written.
    EXPECT_FALSE(Install(folder_.Path("posts/mill.torlasimcfg")));
    EXPECT_FALSE(folder_.Exists(kMachineFolder));
    EXPECT_FALSE(Install(folder_.Path("posts/missing.pst")));
    EXPECT_FALSE(folder_.Exists(kMachineFolder));
}

TEST_F(InstallationTest, MachineFileHeldByTheSimulatorFailsAndStaysAsItWas)
{
    folder_.Write(std::string(kMachineFolder) + "Mill.TorlaSim", "installed before");
    folder_.Write(std::string(kMachineFolder) + "Mill.TorlaSimCfg", "configuration before");
    {
        // Holds the installed machine file open while the installation runs, so the installation
        // must fail and name that file.
        HeldFile held(MakeSimulatorFolder() + L"Mill\\Mill.TorlaSim");
        EXPECT_FALSE(Install());
        EXPECT_NE(lastFailure_.find("Mill.TorlaSim"), std::string::npos) << lastFailure_;
    }
    EXPECT_EQ(Installed("Mill.TorlaSim"), "installed before");
    // The configuration was not replaced either: the installation did not go ahead with one
    // payload alone.
    EXPECT_EQ(Installed("Mill.TorlaSimCfg"), "configuration before");
}

TEST_F(InstallationTest, ConfigurationFileThatIsAFolderFails)
{
    // A folder stands where the configuration payload goes. The installation fails and leaves that
    // folder and its contents in place.
    folder_.Write(std::string(kMachineFolder) + "Mill.TorlaSimCfg/inside", "x");
    EXPECT_FALSE(Install());
    EXPECT_EQ(Installed("Mill.TorlaSimCfg/inside"), "x");
}

// A post that cannot be replaced fails the installation, and the payloads
// written with it are taken back out: the folder is as it was.
TEST_F(InstallationTest, PostThatCannotBeCopiedFailsTheInstallation)
{
    folder_.Write("posts/mill3x.pst", "new post");
    // Only the post exists beforehand, so after the failure the payloads must be gone, not left
    // from the attempt.
    folder_.Write(std::string(kMachineFolder) + "mill3x.pst", "old post");
    {
        HeldFile held(MakeSimulatorFolder() + L"Mill\\mill3x.pst");
        EXPECT_FALSE(Install(folder_.Path("posts/mill3x.pst")));
        EXPECT_NE(lastFailure_.find("mill3x.pst"), std::string::npos) << lastFailure_;
    }
    EXPECT_EQ(Installed("mill3x.pst"), "old post");
    EXPECT_FALSE(folder_.Exists(std::string(kMachineFolder) + "Mill.TorlaSim"));
    EXPECT_FALSE(folder_.Exists(std::string(kMachineFolder) + "Mill.TorlaSimCfg"));
}

struct HeldInstalledFileCase {
    const char* label;
    const char* held; // in the machine's folder
    friend void PrintTo(const HeldInstalledFileCase& c, std::ostream* os) { *os << c.label; }
};

class HeldInstalledFileTest : public InstallationTest, public testing::WithParamInterface<HeldInstalledFileCase> {};

// The simulator holds one of an installed machine's files while a changed
// machine is installed over it: the installation fails naming that file, and
// every file is the earlier one; a machine file beside a configuration it was
// not made with is never left behind.
TEST_P(HeldInstalledFileTest, AChangedMachineIsInstalledWholeOrNotAtAll)
{
    // A different GUID makes the second machine payload differ from the first, as the check after
    // the hold is released confirms.
    constexpr wchar_t kChangedGuid[] = L"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::wstring post = folder_.Path("posts/mill3x.pst");
    folder_.Write("posts/mill3x.pst", "first post");
    ASSERT_TRUE(Install(post)) << lastFailure_;
    const std::string machine = Installed("Mill.TorlaSim");
    const std::string configuration = Installed("Mill.TorlaSimCfg");
    folder_.Write("posts/mill3x.pst", "second post");
    {
        HeldFile held(MakeSimulatorFolder() + L"Mill\\" + Utf8ToWide(GetParam().held));
        EXPECT_FALSE(Install(post, kChangedGuid));
        // The reason names the held file with its folder and says none of the three files changed.
        EXPECT_NE(lastFailure_.find(std::string("Mill\\") + GetParam().held + "\", so none of the 3 files was changed: "),
                  std::string::npos)
            << lastFailure_;
    }
    EXPECT_EQ(Installed("Mill.TorlaSim"), machine);
    EXPECT_EQ(Installed("Mill.TorlaSimCfg"), configuration);
    EXPECT_EQ(Installed("mill3x.pst"), "first post");
    // Exactly three entries must remain in the machine folder, so no extra files are left beside
    // them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Root() / "AppData/Torla Pelora/MachineCfg/Mill"),
                            std::filesystem::directory_iterator()),
              3)
        << "files left beside the machine's own";

    // With the hold released, the same installation succeeds and replaces the machine and the
    // post.
    ASSERT_TRUE(Install(post, kChangedGuid)) << lastFailure_;
    EXPECT_NE(Installed("Mill.TorlaSim"), machine);
    EXPECT_EQ(Installed("mill3x.pst"), "second post");
}

INSTANTIATE_TEST_SUITE_P(Table, HeldInstalledFileTest,
                         testing::Values(HeldInstalledFileCase{"MachineFile", "Mill.TorlaSim"},
                                         HeldInstalledFileCase{"ConfigurationFile", "Mill.TorlaSimCfg"},
                                         HeldInstalledFileCase{"PostFile", "mill3x.pst"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A first installation that cannot be written leaves no folder for the machine.
TEST_F(InstallationTest, AFailedFirstInstallationLeavesNoMachineFolder)
{
    {
        // While FindsTheDiskFull is in force for this block, the installation fails with the
        // system's disk-full text, as checked below.
        const ScopedFilePieceWriter full(FindsTheDiskFull);
        EXPECT_FALSE(Install());
    }
    EXPECT_NE(lastFailure_.find(SystemErrorText(ERROR_DISK_FULL)), std::string::npos) << lastFailure_;
    EXPECT_FALSE(folder_.Exists(kMachineFolder));
    // The failure removes nothing that was there before: the other machine keeps its file.
    EXPECT_EQ(folder_.Read("AppData/Torla Pelora/MachineCfg/Other/Other.TorlaSim"), "another machine");
}

// Windows tells file names apart ignoring case, and so does the check of the
// post's name, for the installation and the bundle alike.
TEST_F(InstallationTest, RefusesAPostNamedLikeAPayloadInAnyCase)
{
    // Three spellings of payload names in other letter cases. Each is refused by the installation
    // with its message, and by the bundle export with kInvalidPost.
    for (const char* name : {"MILL.TORLASIM", "mill.TorlaSim", "Mill.torlasimCFG"}) {
        folder_.Write(std::string("posts/") + name, "not a payload");
        const std::wstring post = folder_.Path(std::string("posts/") + name);
        EXPECT_FALSE(Install(post)) << name;
        EXPECT_NE(lastFailure_.find("has the name of one of the machine's payloads"), std::string::npos)
            << lastFailure_;
        std::wstring guid = kSampleGuid;
        const Status bundle = WriteMachineBundle(document_, folder_.Path("out/b.TorlaSimBundle"), L"Don't change", post, &guid);
        EXPECT_EQ(bundle.Kind(), FailureKind::kInvalidPost) << name << ": " << bundle.Reason();
    }
    // Neither refusal created the machine folder or the bundle's output folder.
    EXPECT_FALSE(folder_.Exists(kMachineFolder));
    EXPECT_FALSE(folder_.Exists("out"));
}

} // namespace
