#include "format/archive_writer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <type_traits>

#include "files/page_release.h"
#include "format/chunked_output_sink.h"
#include "format/little_endian.h"
#include "format/parallel_gzip_writer.h"

namespace {

// Room left after the archive for the signed container's header and a
// signature of up to 16384 bits, so that signing in place does not move it.
constexpr std::size_t kContainerRoom = 12 + 2048;

// Progress is reported every this many bytes of input.
constexpr std::size_t kSliceSize = std::size_t{4} << 20;

constexpr std::uint64_t kRecordOverhead = 9;

std::optional<std::uint64_t> TotalRecordLength(const FileSet& files, std::uint64_t maxLength)
{
    std::uint64_t total = 0;
    for (const auto& [name, data] : files) {
        const std::uint64_t record = kRecordOverhead + name.size() + data.size();
        if (record > maxLength) {
            return std::nullopt;
        }
        total += record;
    }
    return total;
}

// Files is FileSet (whose entries are given back to the system as they are
// compressed, slice by slice) or const FileSet.
template <typename Files>
std::optional<Bytes> Archive(Files& files, const ArchiveProgress& progress,
                             std::uint64_t maxLength, unsigned workers)
{
    try {
        const std::uint64_t limit = std::min(maxLength, kMaxArchiveLength);
        const std::optional<std::uint64_t> total = TotalRecordLength(files, limit);
        if (!total) {
            return std::nullopt;
        }
        ChunkedOutputSink sink(limit);
        ParallelGzipWriter compressor(sink, workers == 0 ? DefaultCompressionWorkers() : workers);
        std::uint64_t done = 0;
        for (auto& [name, data] : files) {
            std::array<std::uint8_t, 8> header{};
            StoreLittleEndian32(header.data(), static_cast<std::uint32_t>(kRecordOverhead + name.size() + data.size()));
            StoreLittleEndian32(header.data() + 4, static_cast<std::uint32_t>(name.size()));
            compressor.Put(header.data(), header.size());
            // The name and its terminating zero: std::string keeps one after its characters.
            compressor.Put(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1);
            done += kRecordOverhead + name.size();
            for (std::size_t offset = 0; offset < data.size(); offset += kSliceSize) {
                const std::size_t count = std::min(kSliceSize, data.size() - offset);
                compressor.Put(data.data() + offset, count);
                if constexpr (!std::is_const_v<Files>) {
                    ReleaseConsumedPages(data.data() + offset, count);
                }
                done += count;
                if ((progress && !progress(done, *total)) || sink.Overflowed()) {
                    return std::nullopt;
                }
            }
            if constexpr (!std::is_const_v<Files>) {
                Bytes().swap(data);
            }
        }
        compressor.Finish();
        if (sink.Overflowed()) {
            return std::nullopt;
        }
        if ((progress && !progress(*total, *total))) {
            return std::nullopt;
        }
        return sink.Take(kContainerRoom);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Bytes> ArchiveFileSet(const FileSet& files, const ArchiveProgress& progress,
                                    std::uint64_t maxLength, unsigned workers)
{
    return Archive(files, progress, maxLength, workers);
}

std::optional<Bytes> ArchiveFileSet(FileSet&& files, const ArchiveProgress& progress,
                                    std::uint64_t maxLength, unsigned workers)
{
    return Archive(files, progress, maxLength, workers);
}
