#include "common/system_error_text.h"

#include <cerrno>
#include <system_error>

std::uint32_t LastSystemError() { return static_cast<std::uint32_t>(errno); }

void ClearLastSystemError() { errno = 0; }

std::string SystemErrorText(std::uint32_t code)
{
    if (code == 0) {
        return {};
    }
    // std::generic_category's text is strerror's, without its thread-safety trouble.
    std::string text = std::generic_category().message(static_cast<int>(code));
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}
