#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/status.h"

// Creates `folder` and every missing folder above it. Fails (kSystem, with
// the system's reason and the folder that could not be made) unless it exists
// as a folder afterwards.
Status CreateFolderTree(const std::wstring& folder);

// Puts `bytes` in the file at `path`, creating the folders above it: the bytes
// go to a new file beside it, which is flushed and closed and only then moved
// over `path` (retried for a few seconds while another program holds it). So
// `path` either keeps its old content or has the whole new content; no
// truncated file is ever left. Fails (kSystem, with the system's reason, such
// as access denied or a full disk, and the path) on any failure, including a
// `path` that is a folder.
Status WriteFileReplacing(const std::wstring& path, std::span<const std::uint8_t> bytes);

// The steps of WriteFileReplacing for a file that is written piece by piece:
// checks `path` and makes the folders above it (failing as WriteFileReplacing
// does), a name for the new file beside it, and the move of the finished file
// (written, flushed, closed) over it.
Status PrepareToReplace(const std::wstring& path);
std::wstring TemporaryNameFor(const std::wstring& target, unsigned attempt);
Status MoveIntoPlace(const std::wstring& temporary, const std::wstring& target);
