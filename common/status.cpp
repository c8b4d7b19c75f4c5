#include "common/status.h"

#include "common/system_error_text.h"
#include "common/text_encoding.h"

Status Status::Failure(FailureKind kind, std::string reason)
{
    Status status;
    status.kind_ = kind == FailureKind::kNone ? FailureKind::kUnexpected : kind;
    status.reason_ = reason.empty() ? std::string("the export failed for a reason it cannot tell") : std::move(reason);
    return status;
}

std::wstring Status::WideReason() const { return Utf8ToWide(reason_); }

std::string QuotedPath(const std::wstring& path) { return "\"" + WideToUtf8(path) + "\""; }

Status SystemFailure(std::string_view action, const std::wstring& path, std::uint32_t systemError)
{
    const std::string text = systemError != 0 ? SystemErrorText(systemError) : std::string("the system gave no reason");
    return Status::Failure(FailureKind::kSystem,
                                 "cannot " + std::string(action) + " " + QuotedPath(path) + ": " + text);
}
