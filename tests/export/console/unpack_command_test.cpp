/*
 * Runs the shipped rigsmith executable's unpack command as a child process against a signed
 * container of three entries, while a HeldFile keeps one of the target's files in use. SetUp signs
 * the archive with the loaded key and seeds the target with old files. Unpack returns the child's
 * exit code, or nothing if it does not exit. TargetListing gives every file and folder under the
 * target as a relative path with '/' separators, so a set comparison catches both leftovers and
 * extras.
 */
#include <gtest/gtest.h>

#include <cryptopp/osrng.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "format/archive_writer.h"
#include "format/signed_container.h"
#include "format/signing_key.h"
#include "tests/export/export_test_support.h"
#include "tests/export/held_file.h"
#include "tests/support/build_tree.h"
#include "tests/support/child_process.h"

namespace {

// rigsmith unpack as a user runs it, into a folder where another program holds
// one of the files it would replace.
class UnpackCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        CryptoPP::InvertibleRSAFunction key;
        ASSERT_TRUE(LoadSigningKey(key));
        CryptoPP::AutoSeededRandomPool random;
        FileSet files;
        files["a.txt"] = ToBytes("new a");
        files["sub\\b.txt"] = ToBytes("new b");
        files["z.txt"] = ToBytes("new z");
        // The entry named with a backslash must land as sub/b.txt in the target, as the successful
        // second run checks.
        folder_.Write("machine.TorlaSim", *SignPayload(key, random, *ArchiveFileSet(files)));
        // keep.txt is not in the archive and must survive both runs, while a.txt and z.txt are
        // replaced only by the successful one.
        folder_.Write("target/a.txt", "old a");
        folder_.Write("target/keep.txt", "old keep");
        folder_.Write("target/z.txt", "old z");
    }

    std::optional<DWORD> Unpack()
    {
        ChildProcess unpack(DistFile("rigsmith.exe").wstring(),
                            L"unpack \"" + folder_.Path("machine.TorlaSim") + L"\" \"" + folder_.Path("target") + L"\"");
        return unpack.WaitForExit();
    }

    std::set<std::string> TargetListing() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Root() / "target")) {
            names.insert(std::filesystem::relative(entry.path(), folder_.Root() / "target").generic_string());
        }
        return names;
    }

    PortableScratchFolder folder_;
};

TEST_F(UnpackCommandTest, AnEntryThatCannotBeReplacedLeavesTheFolderAsItWas)
{
    {
        // Holding z.txt rather than a.txt means a change to a.txt, the first entry by name, would
        // show if the failed run left partial work behind.
        HeldFile held(folder_.Path("target/z.txt"));
        // Exit code 1 is the expected failure; the closing brace ends the hold before the folder
        // is inspected.
        EXPECT_EQ(Unpack(), 1u);
    }
    EXPECT_EQ(folder_.Read("target/a.txt"), "old a");
    EXPECT_EQ(folder_.Read("target/z.txt"), "old z");
    EXPECT_EQ(TargetListing(), (std::set<std::string>{"a.txt", "keep.txt", "z.txt"}));

    // With the hold released, the same command succeeds and creates sub and sub/b.txt, and
    // keep.txt stays because files absent from the archive are left alone.
    EXPECT_EQ(Unpack(), 0u);
    EXPECT_EQ(folder_.Read("target/a.txt"), "new a");
    EXPECT_EQ(folder_.Read("target/sub/b.txt"), "new b");
    EXPECT_EQ(folder_.Read("target/z.txt"), "new z");
    EXPECT_EQ(TargetListing(), (std::set<std::string>{"a.txt", "keep.txt", "sub", "sub/b.txt", "z.txt"}));
}

} // namespace
