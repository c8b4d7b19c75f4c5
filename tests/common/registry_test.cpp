/*
 * Tests ReadRegistryString and ReadInstallDirectory against a scratch key under HKEY_CURRENT_USER,
 * one key per test. A read returns the stored text. A failed read returns empty text and writes a
 * failure message to debugger output, which DebugOutputCapture collects through a vectored
 * exception handler. ReadInstallDirectory keeps stored text unexpanded. It falls back to
 * kDefaultInstallDirectory for a missing key or value, a non-string value, or a 1024-character
 * string. One test checks that default only when the machine-wide product key is absent.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/install_location.h"
#include "common/registry.h"
#include "common/text_encoding.h"
#include "tests/support/scratch_registry_key.h"

namespace {

// Debugger output is delivered as a first-chance exception that a process
// without a debugger ignores; a vectored handler sees it, narrow or wide.
class DebugOutputCapture {
public:
    // Registering with first place (argument 1) puts this handler ahead of others. Clearing the
    // shared text drops output left by an earlier capture, so each test sees only its own.
    DebugOutputCapture() { handler_ = ::AddVectoredExceptionHandler(1, &Capture); Captured().clear(); }
    ~DebugOutputCapture() { ::RemoveVectoredExceptionHandler(handler_); }
    // A function-local static shared by every capture object, since the static Capture callback
    // has no object to write into.
    static std::wstring& Captured()
    {
        static std::wstring text;
        return text;
    }

private:
    // The text pointer sits in the second exception parameter. Narrow text is widened one byte per
    // character, with no UTF-8 decoding, which is enough to find the ASCII failure text.
    static LONG CALLBACK Capture(EXCEPTION_POINTERS* info)
    {
        constexpr DWORD kDbgPrintExceptionC = 0x40010006;
        constexpr DWORD kDbgPrintExceptionWideC = 0x4001000A;
        const EXCEPTION_RECORD* record = info->ExceptionRecord;
        if (record->NumberParameters >= 2 && record->ExceptionCode == kDbgPrintExceptionWideC) {
            Captured() += reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
        } else if (record->NumberParameters >= 2 && record->ExceptionCode == kDbgPrintExceptionC) {
            const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
            Captured() += std::wstring(text, text + std::char_traits<char>::length(text));
        }
        // Continuing the search leaves the exception to later handlers and the system, so output
        // goes on as if no capture were installed.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler_ = nullptr;
};

// Searched for as a substring of everything captured, so extra wording around it does not matter.
constexpr wchar_t kFailureText[] = L"Cannot read string from registry";

class RegistryTest : public testing::Test {
protected:
    // A key under a unique path below Software in the current user's hive, so tests do not see
    // each other's values.
    ScratchRegistryKey key_{HKEY_CURRENT_USER, UniqueTestKeyPath(L"Software")};
};

TEST_F(RegistryTest, ReadsAStringValue)
{
    key_.SetString(L"InstallPath", L"D:\\Torla\\");
    EXPECT_EQ(ReadRegistryString(key_.Hive(), key_.Path(), L"InstallPath"), L"D:\\Torla\\");
}

TEST_F(RegistryTest, EmptyStringIsReadWithoutFailureText)
{
    key_.SetString(L"Empty", L"");
    DebugOutputCapture capture;
    // An empty value and a failed read both return empty text; only the missing failure text in
    // debugger output shows this read succeeded.
    EXPECT_EQ(ReadRegistryString(key_.Hive(), key_.Path(), L"Empty"), L"");
    EXPECT_EQ(DebugOutputCapture::Captured().find(kFailureText), std::wstring::npos);
}

TEST_F(RegistryTest, FailuresGiveEmptyTextAndTellTheDebugger)
{
    key_.SetDword(L"Number", 7);
    // Three ways to fail: a value that does not exist, a key that does not exist, and a value
    // stored as a DWORD rather than a string.
    const std::pair<std::wstring, std::wstring> failures[] = {
        {key_.Path(), L"Missing"},
        {key_.Path() + L"\\NoSuchKey", L"InstallPath"},
        {key_.Path(), L"Number"},
    };
    for (const auto& [path, value] : failures) {
        // Made inside the loop so the captured text is cleared and each case must produce its own
        // failure text.
        DebugOutputCapture capture;
        EXPECT_EQ(ReadRegistryString(key_.Hive(), path, value), L"") << value;
        EXPECT_NE(DebugOutputCapture::Captured().find(kFailureText), std::wstring::npos) << value;
    }
}

TEST_F(RegistryTest, LongValueIsReadWhole)
{
    // A 5000-character value must come back whole, not cut off at some buffer size.
    const std::wstring text(5000, L'x');
    key_.SetString(L"Long", text);
    EXPECT_EQ(ReadRegistryString(key_.Hive(), key_.Path(), L"Long"), text);
}

TEST_F(RegistryTest, InstallDirectoryIsUsedAsStored)
{
    key_.SetString(L"Directory", L"E:\\Apps\\Rigsmith");
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), L"E:\\Apps\\Rigsmith");

    // A REG_EXPAND_SZ value comes back with %ProgramFiles% unexpanded and the trailing backslash
    // kept.
    key_.SetString(L"Directory", L"%ProgramFiles%\\Rigsmith\\", REG_EXPAND_SZ);
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), L"%ProgramFiles%\\Rigsmith\\");
}

TEST_F(RegistryTest, InstallDirectoryFallsBackToTheDefault)
{
    // The default comes back for a missing key, a missing value, a DWORD value and a
    // 1024-character string alike.
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path() + L"\\Missing"), kDefaultInstallDirectory);
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), kDefaultInstallDirectory);  // no value

    key_.SetDword(L"Directory", 1);
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), kDefaultInstallDirectory);

    key_.SetString(L"Directory", std::wstring(1024, L'd'));
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), kDefaultInstallDirectory);
}

TEST_F(RegistryTest, InstallDirectoryOfMaximumLength)
{
    // 1023 characters are read while 1024 fall back, so 1023 is the longest directory accepted.
    const std::wstring longest(1023, L'd');
    key_.SetString(L"Directory", longest);
    EXPECT_EQ(ReadInstallDirectory(key_.Hive(), key_.Path()), longest);
}

TEST(InstallLocation, ProductKeyOrDefault)
{
    // Other tests of this prefix may register an install directory; only its absence is checked here.
    if (OpenRegistryKeyForQuery(HKEY_LOCAL_MACHINE, kInstallRegistryKey)) {
        GTEST_SKIP() << "the product key is present in this prefix";
    }
    // The default path is plain ASCII, so its UTF-8 form has the same characters as the wide one.
    EXPECT_EQ(GetInstallDirectory(), L"C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\");
    EXPECT_EQ(GetInstallDirectoryUtf8(), "C:\\Program Files\\Torla AS\\Torla Rigsmith for Mastercam\\");
}

TEST_F(RegistryTest, InstallDirectoryOutsideAsciiInUtf8)
{
    key_.SetString(L"Directory", L"C:\\Caf\u00E9\\Rigsmith\\");
    // U+00E9 must become the two bytes C3 A9, so the wide value is encoded as UTF-8, not narrowed
    // byte by byte.
    EXPECT_EQ(WideToUtf8(ReadInstallDirectory(key_.Hive(), key_.Path())), "C:\\Caf\xC3\xA9\\Rigsmith\\");
}

} // namespace
