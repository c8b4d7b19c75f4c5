/*
 * Reads a whole file in binary mode into a string, 4096 bytes per fread.
 */
#include "runtime_file_bytes.h"

#include <cstdio>

namespace standin {

std::optional<std::string> ReadWholeFile(const std::wstring& path)
{
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, read);
    }
    // A short read ends the loop both at end of file and on error; only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace standin
