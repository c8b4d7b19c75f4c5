#pragma once

#include <optional>
#include <string>

#include "common/status.h"
#include "format/file_set.h"

// An external post processor file shipped with a machine.
struct PostFile {
    std::string name; // the text after the path's last separator, UTF-8
    Bytes bytes;
};

// Reads the post file at `postPath`; nothing for an empty path. Fails
// (kInvalidPost, kUnreadableFile) when a path is given but names no file or
// the file cannot be read whole: an export must not silently go without the
// post the user chose. An empty file is a post without bytes.
Result<std::optional<PostFile>> ReadPostFile(const std::wstring& postPath);
