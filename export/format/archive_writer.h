#pragma once

#include <optional>

#include <cstdint>
#include <functional>

#include "format/file_set.h"

// How far the compression has got: the bytes done and the bytes in all, on the
// calling thread; false asks it to stop.
using ArchiveProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The largest archive, record or container length the 32-bit fields can hold.
inline constexpr std::uint64_t kMaxArchiveLength = 0xFFFFFFFFu;

// The gzip archive of a file set: one record per entry in the set's order
// (record length, name length, name, a zero byte, data; lengths 32-bit little
// endian), in one gzip member deflated at level 6 with a 32 KiB window, its
// blocks compressed on `workers` threads (0: one per processor); the bytes do
// not depend on the number of workers (see ParallelGzipWriter).
// Empty when a record or the archive would be longer than `maxLength` (the
// 32-bit lengths' limit; tests pass less), when the compressor fails, or when
// `progress`, which hears of every few megabytes, asks to stop.
std::optional<Bytes> ArchiveFileSet(const FileSet& files, const ArchiveProgress& progress = {},
                                    std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);

// The same, giving each entry's bytes back to the system slice by slice as
// they are compressed, so that a large entry and its compressed form are not
// held whole at once; the entries' bytes are undefined afterwards.
std::optional<Bytes> ArchiveFileSet(FileSet&& files, const ArchiveProgress& progress = {},
                                    std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);
