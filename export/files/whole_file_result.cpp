#include "common/system_error_text.h"
#include "common/text_encoding.h"
#include "files/whole_file.h"

namespace {

std::string WholeFileResultMeaning(int result)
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
    default:
        return "unknown failure";
    }
}

} // namespace

std::string WhyNotRead(int result, std::uint32_t systemError)
{
    // Only opening and reading fail for a reason of the system's; a size is the file's own.
    const bool systemSaysWhy = (result == kWholeFileNotReadable || result == kWholeFileReadFailed) && systemError != 0;
    return systemSaysWhy ? SystemErrorText(systemError) : WholeFileResultMeaning(result);
}

std::string DescribeReadFailure(int result, const std::wstring& path)
{
    return "cannot read " + WideToUtf8(path) + ": " + WholeFileResultMeaning(result);
}

int ReadWholeFile(const std::wstring& path, Bytes& bytes, std::string& why)
{
    ClearLastSystemError();
    const int result = ReadWholeFile(path, bytes);
    const std::uint32_t error = LastSystemError();
    if (result != kWholeFileRead) {
        why = WhyNotRead(result, error);
    }
    return result;
}
