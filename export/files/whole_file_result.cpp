/*
 * Turns a FileReadResult into words: the system's own error text where opening or reading failed
 * with a code, otherwise a fixed phrase for the result code, and, with the path, a full message.
 */
#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"

namespace {

std::string WholeFileResultMeaning(WholeFileResult result)
{
    switch (result) {
    case kWholeFileRead:
        return "no failure";
    case kWholeFileNotReadable:
        return "the file cannot be opened";
    case kWholeFileReadFailed:
        return "reading it failed";
    case kWholeFileTooLarge:
        return "it is larger than 4 GiB";
    case kWholeFileEmpty:
        return "it is empty";
    }
    // Reached only for a value outside the enumerators, such as one cast from another int.
    return "unknown failure";
}

} // namespace

std::string FileReadResult::Why() const
{
    // Only opening and reading fail for a reason of the system's; a size is the file's own.
    const bool systemSaysWhy = (code == kWholeFileNotReadable || code == kWholeFileReadFailed) && systemError != 0;
    return systemSaysWhy ? SystemErrorText(systemError) : WholeFileResultMeaning(code);
}

std::string DescribeReadFailure(const FileReadResult& result, const std::wstring& path)
{
    return "cannot read " + WideToUtf8(path) + ": " + result.Why();
}
