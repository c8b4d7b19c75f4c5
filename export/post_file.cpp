/*
 * Reads the post file named by a path into a PostFile holding its name and bytes; an empty path is
 * not an error but yields no post file.
 */
#include "post_file.h"

#include "machine_paths.h"
#include "text_encoding.h"
#include "whole_file.h"

ExportResult<std::optional<PostFile>> ReadPostFile(const std::wstring& postPath)
{
    if (postPath.empty()) {
        return std::optional<PostFile>();
    }
    PostFile file;
    file.name = WideToUtf8(FileNameOfPath(postPath));
    if (file.name.empty()) {
        return ExportStatus::Failure(ExportFailureKind::kInvalidPost,
                                     "the post file path " + QuotedPath(postPath) + " names no file");
    }
    std::string why;
    const int result = ReadWholeFile(postPath, file.bytes, why);
    // An empty post file is accepted; any other result that is not a whole read fails.
    if (result != kWholeFileRead && result != kWholeFileEmpty) {
        return ExportStatus::Failure(ExportFailureKind::kUnreadableFile,
                                     "cannot read the post file " + QuotedPath(postPath) + ": " + why);
    }
    return std::optional<PostFile>(std::move(file));
}
