#include "common/system_error_text.h"

#include <windows.h>

#include "common/system_memory.h"
#include "common/text_encoding.h"

std::uint32_t LastSystemError() { return ::GetLastError(); }

void ClearLastSystemError() { ::SetLastError(ERROR_SUCCESS); }

std::string SystemErrorText(std::uint32_t code)
{
    if (code == 0) {
        return {};
    }
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const LocalMemory<wchar_t*> owned(buffer);
    std::wstring text;
    if (length != 0 && owned) {
        text.assign(owned.Get(), length);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "system error " + std::to_string(code);
    }
    return WideToUtf8(text);
}
