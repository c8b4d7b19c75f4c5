/*
 * Derives the document's names and reads the optional post file in that order, so a document name
 * that yields no machine name fails before the post file is read. A post file that was read is
 * then checked by name against the machine name, and the first failing status is returned.
 */
#include "outputs/export_inputs.h"

#include "common/text_encoding.h"
#include "outputs/machine_bundle_assembly.h"

Result<ExportInputs> ReadExportInputs(const std::wstring& documentPath, const std::wstring& postPath)
{
    ExportInputs inputs;
    inputs.names = DeriveMachineDocumentNames(documentPath);
    if (inputs.names.machineName.empty()) {
        return Status::Failure(FailureKind::kInvalidMachine,
                                     "the machine document's file name " + QuotedPath(inputs.names.fileName) +
                                         " gives no machine name");
    }
    Result<std::optional<PostFile>> post = ReadPostFile(postPath);
    if (!post) {
        return post.Status();
    }
    inputs.post = std::move(*post);
    if (inputs.post) {
        if (Status name = CheckPostName(inputs.post->name, WideToUtf8(inputs.names.machineName)); !name) {
            return name;
        }
    }
    return inputs;
}
