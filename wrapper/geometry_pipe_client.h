#pragma once

#include <optional>
#include <string>

#include "common/status.h"
#include "common/unique_handle.h"

// Opens the add-in's pipe as a client, for overlapped I/O, in message read
// mode. A busy pipe is waited for up to kBusyPipeWaitMs. Empty when the pipe
// is missing, stays busy (the last error is then ERROR_PIPE_BUSY) or refuses us.
UniqueHandle OpenGeometryPipe(const std::string& pipeNameUtf8);

// Sends "Need stl path" and returns the reply (UTF-8, possibly empty); waits
// for the reply as long as the user works in the picker. Empty optional when
// the pipe cannot be opened, or the write or read fails.
std::optional<std::string> RequestStlPathsOverPipe(const std::string& pipeNameUtf8);

// The add-in takes the folder message and ends the connection within
// milliseconds; the editor's start waits no longer than this (after finding
// the pipe, see kBusyPipeWaitMs) for a pipe that never reads.
inline constexpr unsigned kFolderMessageBoundMs = 5000;

// Tells the add-in where to write generated STL files, and waits until it has
// taken the message. The failure says why it was not taken: the pipe could
// not be opened, or the other end did not take the message within
// kFolderMessageBoundMs.
Status SendOutputFolderMessage(const std::string& pipeNameUtf8, const std::string& folderUtf8);
