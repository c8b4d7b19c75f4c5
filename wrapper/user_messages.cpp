/*
 * Shows ownerless, foreground message boxes under the program caption, and joins an action with a
 * failure's reason into one sentence.
 */
#include "wrapper/user_messages.h"

#include <windows.h>

void ShowUserError(const std::wstring& text)
{
    ::MessageBoxW(nullptr, text.c_str(), kWrapperCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void ShowUserWarning(const std::wstring& text)
{
    ::MessageBoxW(nullptr, text.c_str(), kWrapperCaption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

std::wstring WithReason(const std::wstring& whatHappened, const Status& failure)
{
    std::wstring text = whatHappened + L": " + failure.WideReason();
    // Example: "Cannot open" with reason "Access is denied." is left as it is; a reason without
    // the period gets one.
    if (text.back() != L'.') {
        text += L'.';
    }
    return text;
}
