#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the system says about a file without reading it: whether a failure to
// open it means there is nothing to read, and the stamp that changes whenever
// the file does.

// Whether `systemError`, from opening `path` for reading, means there is no
// file of that name to read: nothing is there, a folder on the way is
// missing, or the name is a folder's. A file that is there but refuses to be
// read (held open by another program, access denied) is not absent.
bool MeansNoSuchFile(const std::wstring& path, std::uint32_t systemError);

// A file's size and last write time: a file whose stamp is unchanged has not
// been written since (as far as the file system can tell).
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0; // in the system's own units

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path`; empty when it cannot be looked up or names
// no file (a folder).
std::optional<FileStamp> StampOfFile(const std::wstring& path);
