/*
 * Reads machine JSON files within a size bound and turns each failure into words. ReadJsonFile
 * streams the file, refuses it at the size step when it is too large, and parses the bytes with
 * ParseJsonDocument. ReadMachineDocuments applies this to the document and then to its machine
 * folder's config.json, mapping each outcome to a FailureKind.
 */
#include "machine/machine_json_file.h"

#include "files/whole_file.h"

std::string DescribeJsonSyntaxError(const JsonSyntaxError& error)
{
    std::string text = "not valid JSON";
    if (error.line > 0) {
        text += " at line " + std::to_string(error.line) + ", column " + std::to_string(error.column);
    }
    std::string message = error.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? text : text + ": " + message;
}

JsonFileRead ReadJsonFile(const std::wstring& path, std::uint64_t largest)
{
    JsonFileRead read;
    Bytes bytes;
    bool tooLarge = false;
    read.read = ReadFileInPieces(
        path,
        [&](std::uint64_t size) {
            // Judged on the size reported before any piece arrives; returning false stops the
            // read, so no byte of an oversized file is kept.
            tooLarge = size > largest;
            if (!tooLarge) {
                bytes.reserve(static_cast<size_t>(size));
            }
            return !tooLarge;
        },
        [&](std::span<const std::uint8_t> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        });
    if (tooLarge) {
        // The result of the refused read is replaced so that callers see kWholeFileTooLarge. With
        // largest at 64 << 20, the reason says 64 MiB.
        read.read = FileReadResult{kWholeFileTooLarge};
        read.why = "it is larger than " + std::to_string(largest >> 20) + " MiB, far more than any machine's document";
        return read;
    }
    if (!read.read.Ok()) {
        read.why = read.read.Why();
        return read;
    }
    read.value = ParseJsonDocument(bytes, &read.syntax);
    if (!read.value) {
        read.why = DescribeJsonSyntaxError(read.syntax);
    }
    return read;
}

namespace {

// The document or user configuration (`isConfiguration`), or why the export
// cannot use it; `what` names the file in the reason.
Result<Json::Value> ReadMachineDocumentJson(const std::wstring& path, std::string_view what, bool isConfiguration)
{
    JsonFileRead read = ReadJsonFile(path, kMaxJsonFileBytes);
    if (read.value) {
        return std::move(*read.value);
    }
    // The file was read but not parsed, so its text is not JSON.
    if (read.read.Ok()) {
        return Status::Failure(FailureKind::kJsonSyntax,
                                     std::string(what) + " " + QuotedPath(path) + " is " + read.why);
    }
    // Only for the user configuration does an unreadable file mean a missing configuration. A
    // document that cannot be read, or a configuration that is too large, gives kUnreadableFile.
    if (isConfiguration && read.read.code == kWholeFileNotReadable) {
        return Status::Failure(FailureKind::kMissingConfiguration,
                                     "cannot read the user configuration " + QuotedPath(path) +
                                         ", which the export needs: " + read.why);
    }
    return Status::Failure(FailureKind::kUnreadableFile,
                                 "cannot read " + std::string(what) + " " + QuotedPath(path) + ": " + read.why);
}

} // namespace

Result<MachineDocuments> ReadMachineDocuments(const std::wstring& documentPath, const std::wstring& machineFolder)
{
    // The document is read first, and a failure there returns before the configuration is looked
    // at.
    Result<Json::Value> document = ReadMachineDocumentJson(documentPath, "the machine document", false);
    if (!document) {
        return document.Status();
    }
    Result<Json::Value> configuration =
        ReadMachineDocumentJson(machineFolder + L"config.json", "the user configuration", true);
    if (!configuration) {
        return configuration.Status();
    }
    return MachineDocuments{std::move(*document), std::move(*configuration)};
}
