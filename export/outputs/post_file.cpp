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
    std::string why;
    const int result = ReadWholeFile(postPath, file.bytes, why);
    if (result != kWholeFileRead && result != kWholeFileEmpty) {
        return Status::Failure(FailureKind::kUnreadableFile,
                                     "cannot read the post file " + QuotedPath(postPath) + ": " + why);
    }
    return std::optional<PostFile>(std::move(file));
}
