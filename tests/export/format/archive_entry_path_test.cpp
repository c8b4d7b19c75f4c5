/*
 * Table test for EntryPathBelowFolder, which turns an archive entry name into a wide relative path
 * or refuses it with nullopt. Accepted rows show UTF-8 decoded to UTF-16 and '/' turned into '\'.
 * Refused rows cover empty names and '.' or '..' segments, including ones that appear only after
 * trailing dots or spaces are trimmed. They also cover rooted, UNC and drive paths, stream
 * suffixes, device names with or without an extension, wildcards, control characters and empty
 * segments.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/archive_entry_path.h"

namespace {

struct EntryCase {
    const char* label;
    std::string entry;
    std::optional<std::wstring> relative;

    // Prints only the label, so a failing row is named in GoogleTest output.
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.label; }
};

class EntryPathTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryPathTest, StaysBelowTheFolderOrIsRefused)
{
    // Compares the optionals whole: an accepted name must match exactly, and a refused one must
    // give nullopt.
    EXPECT_EQ(EntryPathBelowFolder(GetParam().entry), GetParam().relative);
}

// The name generator reuses each label, so every label must be unique and valid as a test name.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryPathTest,
    testing::Values(EntryCase{"PlainName", "config.json", L"config.json"},
                    EntryCase{"Subfolder", "parts\\base.stl", L"parts\\base.stl"},
                    EntryCase{"ForwardSlash", "parts/base.stl", L"parts\\base.stl"},
                    EntryCase{"NonAscii", "J\xC3\xB8rn.pst", L"J\u00F8rn.pst"},
                    EntryCase{"DotsInsideAName", "a..b.stl", L"a..b.stl"},
                    EntryCase{"Empty", "", std::nullopt},
                    EntryCase{"ParentFolder", "..\\evil.exe", std::nullopt},
                    EntryCase{"ParentFolderInside", "parts/../../evil.exe", std::nullopt},
                    EntryCase{"TrimmedToParent", "parts\\.. \\evil", std::nullopt},
                    EntryCase{"DotsTrimmedAway", "...\\evil", std::nullopt},
                    EntryCase{"CurrentFolder", ".\\base.stl", std::nullopt},
                    EntryCase{"RootedBackslash", "\\Windows\\evil.dll", std::nullopt},
                    EntryCase{"RootedSlash", "/etc/passwd", std::nullopt},
                    EntryCase{"UncPath", "\\\\server\\share\\x", std::nullopt},
                    EntryCase{"DriveAbsolute", "C:\\evil", std::nullopt},
                    EntryCase{"DriveRelative", "C:evil", std::nullopt},
                    EntryCase{"Stream", "base.stl:hidden", std::nullopt},
                    EntryCase{"DeviceName", "NUL", std::nullopt},
                    EntryCase{"DeviceWithExtension", "parts\\com1.stl", std::nullopt},
                    EntryCase{"Wildcard", "*.stl", std::nullopt},
                    EntryCase{"ControlCharacter", "a\tb", std::nullopt},
                    EntryCase{"TrailingSeparator", "parts\\", std::nullopt},
                    EntryCase{"DoubleSeparator", "parts\\\\base.stl", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
