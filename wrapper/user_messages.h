#pragma once

#include <string>

#include "common/status.h"

// Message boxes of the editor host program, which has no window of its own.
inline constexpr wchar_t kWrapperCaption[] = L"Torla Rigsmith";

void ShowUserError(const std::wstring& text);
void ShowUserWarning(const std::wstring& text);

// "<what happened>: <the failure's sentence>." with one closing period,
// whether or not the system's text brought its own.
std::wstring WithReason(const std::wstring& whatHappened, const Status& failure);
