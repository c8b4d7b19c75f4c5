/*
 * Keeps each checked file's latest stamp and, while the byte bound allows, its bytes.
 */
#include "machine/checked_geometry.h"

#include <utility>

bool CheckedGeometry::HasRoomFor(std::uint64_t size) const noexcept
{
    // Add never lets bytesKept_ pass the bound, so this subtraction cannot wrap.
    return size <= mostBytesKept_ - bytesKept_;
}

void CheckedGeometry::Add(const std::wstring& path, const FileStamp& stamp, std::optional<Bytes> bytes)
{
    File& file = files_[path];
    if (file.bytes) {
        // Re-adding a path frees its old bytes first.
        bytesKept_ -= file.bytes->size();
    }
    file.stamp = stamp;
    file.bytes.reset();
    if (bytes && HasRoomFor(bytes->size())) {
        bytesKept_ += bytes->size();
        file.bytes = std::move(bytes);
    }
}

CheckedGeometry::File* CheckedGeometry::Find(const std::wstring& path)
{
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}
