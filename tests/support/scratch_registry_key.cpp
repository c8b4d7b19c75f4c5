/*
 * Gives each test registry keys of its own. UniqueTestKeyPath appends a GUID-named child to a
 * parent path. ScratchRegistryKey creates that key in a hive when built, throwing on failure, and
 * deletes it with all its subkeys when destroyed. The setters write values into the key or,
 * through SetStringIn, into a subkey created on demand. Only construction and SetStringIn throw;
 * the other setters ignore errors.
 */
#include "tests/support/scratch_registry_key.h"

#include <stdexcept>

#include "common/guid_text.h"

std::wstring UniqueTestKeyPath(const std::wstring& parentPath)
{
    // The GUID keeps keys from concurrent or earlier runs apart, e.g. parent "Software" becomes
    // "Software\RigsmithTest-" followed by the GUID.
    return parentPath + L"\\RigsmithTest-" + MakeGuidWString();
}

ScratchRegistryKey::ScratchRegistryKey(HKEY hive, std::wstring path) : hive_(hive), path_(std::move(path))
{
    HKEY key = nullptr;
    // Opens the key if it already exists and creates any missing parent keys on the way.
    if (::RegCreateKeyExW(hive_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create the test's registry key");
    }
    ::RegCloseKey(key);
}

// RegDeleteTreeW removes the subkeys and values but leaves the key itself, which RegDeleteKeyW
// then removes.
ScratchRegistryKey::~ScratchRegistryKey()
{
    ::RegDeleteTreeW(hive_, path_.c_str());
    ::RegDeleteKeyW(hive_, path_.c_str());
}

// The size is in bytes and counts the terminator, e.g. "abc" is stored as 8 bytes. type lets the
// same text be written as REG_EXPAND_SZ or another string type.
void ScratchRegistryKey::SetString(const std::wstring& valueName, const std::wstring& text, DWORD type) const
{
    ::RegSetKeyValueW(hive_, path_.c_str(), valueName.c_str(), type, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ScratchRegistryKey::SetStringIn(const std::wstring& subkey, const std::wstring& valueName,
                                     const std::wstring& text) const
{
    HKEY key = nullptr;
    // The subkey may itself hold backslashes; every missing level is created.
    const std::wstring path = path_ + L"\\" + subkey;
    if (::RegCreateKeyExW(hive_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create a registry subkey");
    }
    ::RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

void ScratchRegistryKey::SetDword(const std::wstring& valueName, DWORD value) const
{
    ::RegSetKeyValueW(hive_, path_.c_str(), valueName.c_str(), REG_DWORD, &value, sizeof(value));
}

void ScratchRegistryKey::SetBinary(const std::wstring& valueName, const void* data, DWORD size) const
{
    ::RegSetKeyValueW(hive_, path_.c_str(), valueName.c_str(), REG_BINARY, data, size);
}
