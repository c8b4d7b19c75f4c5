// A "ConfigPaths.cfg" of any bytes: no directory longer than a Windows path,
// time linear in the file, and the bounded expansion agrees with plain
// macro-by-macro replacement whenever that stays within the bound.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/config_paths.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

// The obvious replacement, one macro after the other, for short texts only.
std::wstring ReplacedPlainly(const PathMacros& macros, std::wstring text)
{
    const std::pair<const wchar_t*, const std::wstring*> passes[] = {{L"%APPDATA%", &macros.appData},
                                                                     {L"%VENDORDIR%", &macros.vendorDir},
                                                                     {L"%PRODUCTDIR%", &macros.productDir},
                                                                     {L"%ROOTDIR%", &macros.rootDir}};
    for (const auto& [macro, value] : passes) {
        const std::wstring_view name(macro);
        for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + value->size())) {
            text.replace(at, name.size(), *value);
        }
    }
    return text;
}

void CheckDirectory(const std::wstring& directory)
{
    // The value itself is at most a path's length; the final backslash may follow it.
    FUZZ_EXPECT(directory.size() <= kMaxPathLength + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    PathMacros macros = MakePathMacros(L"C:\\Users\\u\\AppData\\Roaming", 2026);
    ConfigPaths paths;
    SetDefaultDirectories(macros, paths);
    ApplyConfigPathsText(file, macros, paths);
    FUZZ_EXPECT(macros.rootDir.size() <= kMaxPathLength);
    CheckDirectory(paths.cfgDir);
    CheckDirectory(paths.typesDir);
    CheckDirectory(paths.machineCfgDir);
    CheckDirectory(paths.dataDir);

    // The same bytes as one value, expanded with the root the file left behind.
    if (size <= 4096) {
        std::wstring text;
        for (const char c : file) {
            text += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
        const std::optional<std::wstring> bounded = ExpandPathMacrosWithin(macros, text, kMaxPathLength);
        if (text.size() + 8 * macros.rootDir.size() < 40000) {
            const std::wstring plain = ReplacedPlainly(macros, text);
            FUZZ_EXPECT(bounded.has_value() == (plain.size() <= kMaxPathLength));
            FUZZ_EXPECT(!bounded || *bounded == plain);
        }
    }
    return 0;
}
