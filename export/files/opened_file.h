#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/scoped_handle.h"

// A regular file opened for reading the way this system opens files: the one
// piece of the whole-file reader that differs between Windows and the native
// build. On failure the system's error stays set for the caller to read.
class OpenedFile {
public:
    explicit OpenedFile(const std::wstring& path);

    [[nodiscard]] bool IsOpen() const noexcept;
    // False when the system cannot tell the size.
    [[nodiscard]] bool Size(std::uint64_t& size) const;
    // Reads up to `count` bytes at the current position; 0 at the end of the file or on failure.
    std::size_t Read(std::uint8_t* data, std::size_t count);

private:
    // A descriptor, or a Windows handle: -1 is "none" on both systems.
    struct HandleTraits {
        static constexpr std::intptr_t InvalidValue() noexcept { return -1; }
        static void Free(std::intptr_t handle) noexcept;  // each system's close
    };
    ScopedHandle<std::intptr_t, HandleTraits> handle_;
};
