#pragma once

#include <cstddef>
#include <string_view>

// The one request the editor host program makes of the add-in; every other
// message names the folder that generated STL files go to.
inline constexpr std::string_view kNeedStlPathRequest = "Need stl path";

// Both ends read into buffers of this size: a message must stay below it.
inline constexpr std::size_t kPipeMessageBufferSize = 10240;
inline constexpr std::size_t kMaxPipeMessageLength = kPipeMessageBufferSize - 1;

inline constexpr unsigned kPipeBufferBytes = 4096;

// The server makes the instance for its next client just before it lets the
// current one go, so that instant needs room for two; it serves one at a time.
inline constexpr unsigned kPipeInstanceLimit = 2;

// A client that finds the pipe busy waits this long for it to become free
// before it takes its fallback: ample to bridge the server's step from one
// client to the next on a loaded machine, and short enough for a client that
// arrives while another request is open (the picker is shown) to get its
// fallback within about a second.
inline constexpr unsigned kBusyPipeWaitMs = 1000;

// Used by the editor host program when no --pipeName= is given; the add-in never
// creates a pipe of this name.
inline constexpr char kDefaultPipeName[] = "\\\\.\\pipe\\TorlaRigsmithPipe";
inline constexpr char kPipeNamePrefix[] = "\\\\.\\pipe\\";
