/*
 * Reads the optional post file named by a path. No path means no post, and a path with no file
 * name after its last separator fails as kInvalidPost. The bytes are read whole, and an empty file
 * is still a post.
 */
#include "outputs/post_file.h"

#include "common/text_encoding.h"
#include "files/whole_file.h"
#include "machine/machine_paths.h"

Result<std::optional<PostFile>> ReadPostFile(const std::wstring& postPath)
{
    if (postPath.empty()) {
        return std::optional<PostFile>();
    }
    PostFile file;
    file.name = WideToUtf8(FileNameOfPath(postPath));
    if (file.name.empty()) {
        return Status::Failure(FailureKind::kInvalidPost,
                                     "the post file path " + QuotedPath(postPath) + " names no file");
    }
    const FileReadResult read = ReadWholeFile(postPath, file.bytes);
    if (!read.Ok() && read.code != kWholeFileEmpty) {
        return Status::Failure(FailureKind::kUnreadableFile,
                                     "cannot read the post file " + QuotedPath(postPath) + ": " + read.Why());
    }
    return std::optional<PostFile>(std::move(file));
}
