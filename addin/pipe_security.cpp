/*
 * Builds the security attributes for the add-in's pipe from an SDDL text that holds the current
 * user's SID. CurrentUserSidText reads the user from the process token and converts its SID to
 * text. The constructor puts that text into a protected DACL and points the attributes at the
 * resulting descriptor. Any failure leaves the descriptor empty, so Attributes returns null.
 */
#include "addin/pipe_security.h"

#include <sddl.h>

#include <memory>
#include <string>

#include "common/unique_handle.h"

namespace {

std::wstring CurrentUserSidText()
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const UniqueHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    auto buffer = std::make_unique<BYTE[]>(size);
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer.get(), size, &size)) {
        return {};
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.get());
    wchar_t* sidText = nullptr;
    if (!::ConvertSidToStringSidW(user->User.Sid, &sidText)) {
        return {};
    }
    // The system allocates the text, which must be freed with LocalFree; it goes to LocalMemory
    // and is copied into the returned string.
    const LocalMemory<wchar_t*> owned(sidText);
    return std::wstring(owned.Get());
}

} // namespace

CurrentUserOnlySecurity::CurrentUserOnlySecurity()
{
    const std::wstring sid = CurrentUserSidText();
    if (sid.empty()) {
        return;
    }
    // Protected DACL: deny network logons, allow the current user full access, nobody else.
    const std::wstring sddl = L"D:P(D;;GA;;;NU)(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        return;
    }
    // The attributes are filled only after the descriptor exists, and Attributes returns them only
    // while descriptor_ is set.
    descriptor_.Reset(descriptor);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = descriptor_.Get();
    attributes_.bInheritHandle = FALSE;
}
