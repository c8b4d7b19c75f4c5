#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "files/file_presence.h"

// The bytes of geometry files that the check before an export keeps for that
// export, at most: small machines are then read once; the export streams the
// rest from their files again (compared with the check's stamps), so that the
// memory an export takes does not grow with the machine.
inline constexpr std::uint64_t kMostCheckedBytesKept = std::uint64_t{32} << 20;

// What the check before an export read of the machine's geometry files,
// handed on to that export: each file's stamp as the check found it and,
// within a bound, the bytes the check read. The export then reads no file a
// second time, and refuses a file that changed after it was checked rather
// than ship what nobody checked. Files are known by the path they were found
// at (GeometryFile::path).
class CheckedGeometry {
public:
    struct File {
        FileStamp stamp;            // when the check looked at it
        std::optional<Bytes> bytes; // what the check read, when kept
    };

    // Not explicit when default: a MachineCheck is made as an aggregate, this member left to its default.
    CheckedGeometry() = default;
    explicit CheckedGeometry(std::uint64_t mostBytesKept) : mostBytesKept_(mostBytesKept) {}

    // Whether `size` more bytes fit the bound.
    [[nodiscard]] bool HasRoomFor(std::uint64_t size) const noexcept;
    // The check read the file at `path`, whose stamp was `stamp`: the bytes
    // are kept when given and they fit; otherwise only the stamp.
    void Add(const std::wstring& path, const FileStamp& stamp, std::optional<Bytes> bytes);
    // The file the check read at `path`; nullptr when it read none there.
    [[nodiscard]] File* Find(const std::wstring& path);

    [[nodiscard]] bool Empty() const noexcept { return files_.empty(); }
    [[nodiscard]] std::uint64_t BytesKept() const noexcept { return bytesKept_; }

private:
    std::map<std::wstring, File> files_;
    std::uint64_t mostBytesKept_ = kMostCheckedBytesKept;
    std::uint64_t bytesKept_ = 0;
};
