/*
 * Makes ExportStatus failures. Failure never returns kind kNone or an empty reason, so every
 * failure carries a kind and a text; the helpers wrap it for system errors, cancellation and an
 * unloadable signing key.
 */
#include "export_status.h"

#include "export_progress.h"
#include "system_error_text.h"
#include "text_encoding.h"

ExportStatus ExportStatus::Failure(ExportFailureKind kind, std::string reason)
{
    ExportStatus status;
    // A failure is never of kind kNone; it is mapped to kUnexpected.
    status.kind_ = kind == ExportFailureKind::kNone ? ExportFailureKind::kUnexpected : kind;
    status.reason_ = reason.empty() ? std::string("the export failed for a reason it cannot tell") : std::move(reason);
    return status;
}

std::wstring ExportStatus::WideReason() const { return Utf8ToWide(reason_); }

std::string QuotedPath(const std::wstring& path) { return "\"" + WideToUtf8(path) + "\""; }

ExportStatus SystemFailure(std::string_view action, const std::wstring& path, std::uint32_t systemError)
{
    // Error 0 has no system text, so a fixed one is used. The reason then reads: cannot <action>
    // "<path>": <text>.
    const std::string text = systemError != 0 ? SystemErrorText(systemError) : std::string("the system gave no reason");
    return ExportStatus::Failure(ExportFailureKind::kSystem,
                                 "cannot " + std::string(action) + " " + QuotedPath(path) + ": " + text);
}

ExportStatus CancelledExport() { return ExportStatus::Failure(ExportFailureKind::kCancelled, kExportCancelled); }

ExportStatus SigningKeyFailure()
{
    return ExportStatus::Failure(ExportFailureKind::kSigning,
                                 "the signing key cannot be loaded: this copy of the program is damaged; install it again");
}
