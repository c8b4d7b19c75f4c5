/*
 * Reads APPDATA, giving empty when it is unset, empty or does not fit MAX_PATH.
 */
#include "common/app_data.h"

#include <windows.h>

std::wstring ReadAppDataFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::wstring(buffer, length);
}
