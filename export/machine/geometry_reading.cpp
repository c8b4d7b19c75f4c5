/*
 * Reads the geometry files for the check before an export and for the export itself, with failures
 * that name the file. CheckGeometryContent streams a file through an STL check and can record its
 * stamp, and its bytes, in a CheckedGeometry. ReadGeometryForExport later either takes those bytes
 * once, or rereads the file and compares its stamp with the recorded one, so the export fails
 * rather than store bytes other than those checked.
 */
#include "machine/geometry_reading.h"

#include <span>
#include <utility>

#include "machine/stl_file_check.h"

Status GeometryReadFailure(const std::wstring& path, const std::string& why)
{
    return Status::Failure(FailureKind::kUnreadableFile,
                           "cannot read the geometry file " + QuotedPath(path) + ": " + why);
}

Status GeometryChangedFailure(const std::wstring& path)
{
    return Status::Failure(FailureKind::kUnreadableFile,
                           "the geometry file " + QuotedPath(path) +
                               " changed after the machine was checked; export again to check it as it is now");
}

GeometryContent CheckGeometryContent(const GeometryFile& file, CheckedGeometry* keep)
{
    GeometryContent content;
    StlFileCheck stl;
    bool checking = true;
    std::optional<Bytes> bytes;
    content.read = ReadFileInPieces(
        file.path,
        [&](std::uint64_t size) {
            checking = stl.Begin(size);
            // Only a file still as it was looked up is worth keeping.
            if (keep != nullptr && size == file.stamp.size && keep->HasRoomFor(size)) {
                bytes.emplace();
                bytes->reserve(static_cast<std::size_t>(size));
            }
            // Reading goes on while either the STL check still wants bytes or the bytes are being
            // kept; when both stop, the read ends early.
            return checking || bytes.has_value();
        },
        [&](std::span<const std::uint8_t> piece) {
            if (bytes) {
                bytes->insert(bytes->end(), piece.begin(), piece.end());
            }
            if (checking) {
                checking = stl.Consume(piece);
            }
            return checking || bytes.has_value();
        });
    // A failed read returns here with no STL verdict and without recording the file in `keep`; an
    // empty file still gets its verdict.
    if (!content.read.Ok() && content.read.code != kWholeFileEmpty) {
        return content;
    }
    content.notAnStl = stl.Finish();
    if (keep != nullptr) {
        // The file can change while it is read. Bytes whose count differs from the stamp are
        // dropped, but the stamp is still recorded, so the export rereads the file and compares.
        if (bytes && bytes->size() != file.stamp.size) {
            bytes.reset();
        }
        keep->Add(file.path, file.stamp, std::move(bytes));
    }
    return content;
}

Status GeometryStopsExport(const GeometryResolution& resolution)
{
    for (const GeometryFile& file : resolution.files) {
        if (file.place == GeometryPlace::kUnreadable) {
            return GeometryReadFailure(file.path, file.why);
        }
        if (file.place == GeometryPlace::kTooLarge) {
            return Status::Failure(FailureKind::kTooLarge, "the geometry file " + QuotedPath(file.path) +
                                                               " is larger than 4 GiB, more than the machine's "
                                                               "archive can hold");
        }
    }
    if (resolution.filesBeyondBound > 0) {
        return Status::Failure(FailureKind::kInvalidMachine,
                               "the machine names more than " + std::to_string(kMostGeometryFiles) +
                                   " geometry files, far more than any machine has");
    }
    return {};
}

Result<Bytes> ReadGeometryForExport(const GeometryFile& file, CheckedGeometry* checked)
{
    CheckedGeometry::File* seen = checked != nullptr ? checked->Find(file.path) : nullptr;
    // A stamp that differs from the checked one means the file was replaced between the check and
    // the export.
    if (seen != nullptr && !(seen->stamp == file.stamp)) {
        return GeometryChangedFailure(file.path);
    }
    if (seen != nullptr && seen->bytes) {
        Bytes bytes = std::move(*seen->bytes);
        // The kept bytes are moved out and their slot emptied, so each file's bytes are handed
        // over only once.
        seen->bytes.reset();
        return bytes;
    }
    Bytes bytes;
    const FileReadResult read = ReadWholeFile(file.path, bytes);
    if (!read.Ok() && read.code != kWholeFileEmpty) {
        return GeometryReadFailure(file.path, read.Why());
    }
    if (seen != nullptr) {
        // The check read this file earlier: what was read now must be that same file.
        const std::optional<FileStamp> now = StampOfFile(file.path);
        // The stamp is taken after reading, so a change during the read also fails; a file the
        // check never saw is read without this comparison.
        if (!now || !(*now == seen->stamp) || bytes.size() != seen->stamp.size) {
            return GeometryChangedFailure(file.path);
        }
    }
    return bytes;
}
