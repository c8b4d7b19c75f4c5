// Writes archives for tests/export/check_parallel_archive.py, which reads them
// with Python's gzip module and `gzip -t`: for stream lengths around the
// compressor's block size, with one and with several workers, each as
//   <case>-<workers>.gz   the archive of the file set below (or, for the "raw"
//                         cases, the gzip stream of the bytes alone)
//   <case>.bin            the uncompressed bytes it must read back as
// Usage: parallel_archive_samples FOLDER

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "format/archive_writer.h"
#include "format/chunked_output_sink.h"
#include "format/little_endian.h"
#include "format/parallel_gzip_writer.h"

namespace {

Bytes Content(std::size_t size, std::uint32_t seed)
{
    // Half STL-like structure, half noise: both of the compressor's ways.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(i < size / 2 && i % 7 != 0 ? (i / 50) & 0x3F : seed >> 24);
    }
    return bytes;
}

bool Save(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Bytes Records(const FileSet& files)
{
    Bytes records;
    for (const auto& [name, data] : files) {
        std::uint8_t header[8];
        StoreLittleEndian32(header, static_cast<std::uint32_t>(9 + name.size() + data.size()));
        StoreLittleEndian32(header + 4, static_cast<std::uint32_t>(name.size()));
        records.insert(records.end(), header, header + 8);
        records.insert(records.end(), name.begin(), name.end());
        records.push_back(0);
        records.insert(records.end(), data.begin(), data.end());
    }
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: parallel_archive_samples FOLDER\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const unsigned workerCounts[] = {1, 3};
    bool ok = true;

    // Raw streams of exactly these lengths.
    const std::pair<const char*, std::size_t> raw[] = {
        {"raw-empty", 0},
        {"raw-one-byte", 1},
        {"raw-one-block", kGzipBlockSize},
        {"raw-one-block-and-a-byte", kGzipBlockSize + 1},
        {"raw-many-blocks", 7 * kGzipBlockSize + 777},
    };
    for (const auto& [name, size] : raw) {
        const Bytes content = Content(size, static_cast<std::uint32_t>(size));
        ok = Save(folder + name + ".bin", content) && ok;
        for (const unsigned workers : workerCounts) {
            ChunkedOutputSink sink;
            {
                ParallelGzipWriter writer(sink, workers);
                writer.Put(content);
                writer.Finish();
            }
            ok = Save(folder + name + "-" + std::to_string(workers) + ".gz", sink.Take()) && ok;
        }
    }

    // File sets whose records come to these lengths (a record holds 9 bytes and its name besides the data).
    const std::pair<const char*, std::size_t> sets[] = {
        {"records-empty", 0},
        {"records-one-block", kGzipBlockSize},
        {"records-one-block-and-a-byte", kGzipBlockSize + 1},
        {"records-many-blocks", 5 * kGzipBlockSize + 3},
    };
    for (const auto& [name, size] : sets) {
        FileSet files;
        if (size > 0) {
            files["config.json"] = Bytes{'{', '}'};
            const std::size_t rest = size - (9 + 11 + 2) - (9 + 10);
            files["parts\\a.stl"] = Content(rest, static_cast<std::uint32_t>(rest));
        }
        ok = Save(folder + name + ".bin", Records(files)) && ok;
        for (const unsigned workers : workerCounts) {
            const Result<Bytes> archive = ArchiveFileSet(files, {}, kMaxArchiveLength, workers);
            ok = archive && Save(folder + name + "-" + std::to_string(workers) + ".gz", *archive) && ok;
        }
    }
    if (!ok) {
        std::cerr << "parallel_archive_samples: writing the samples failed\n";
        return 1;
    }
    return 0;
}
