#pragma once

#include <optional>

#include "export_progress.h"
#include "file_set.h"

// The largest archive, record or container length the 32-bit fields can hold.
inline constexpr std::uint64_t kMaxArchiveLength = 0xFFFFFFFFu;

// The gzip archive of a file set: one record per entry in the set's order
// (record length, name length, name, a zero byte, data; lengths 32-bit little
// endian), in one gzip member deflated at level 6 with a 32 KiB window, its
// blocks compressed on `workers` threads (0: one per processor); the bytes do
// not depend on the number of workers (see ParallelGzipWriter).
// Empty when a record or the archive would be longer than `maxLength` (the
// 32-bit lengths' limit; tests pass less), when the compressor fails, or when
// `progress`, which hears of every few megabytes under the name `step` on the
// calling thread, asks to stop.
std::optional<Bytes> ArchiveFileSet(const FileSet& files, const ExportProgress& progress = {},
                                    std::string_view step = "compressing",
                                    std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);

// The same, giving each entry's bytes back to the system slice by slice as
// they are compressed, so that a large entry and its compressed form are not
// held whole at once; the entries' bytes are undefined afterwards.
std::optional<Bytes> ArchiveFileSet(FileSet&& files, const ExportProgress& progress = {},
                                    std::string_view step = "compressing",
                                    std::uint64_t maxLength = kMaxArchiveLength, unsigned workers = 0);
