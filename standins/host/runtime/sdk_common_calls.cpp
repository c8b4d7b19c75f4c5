// The host calls that every release offers in the same form.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_stl.h"
#include "entity_types.h"
#include "host_database.h"
#include "tessellation.h"
#include "common/text_encoding.h"

using standin::HostDatabase;

bool IsMetric()
{
    return HostDatabase::Instance().OpenDrawing().metric;
}

ColorTableManager* GetColorTableManager()
{
    return HostDatabase::Instance().ColourTable();
}

MCFileBase::MCFileBase() = default;

MCFileBase::~MCFileBase()
{
    // Closing here releases the stream even when the caller never calls Close.
    Close();
}

bool MCFileBase::Open(const wchar_t* path, const wchar_t* mode, int share)
{
    // Any earlier stream is closed first, so reopening the same object keeps no old handle. On
    // null arguments the object stays closed and Open returns false.
    Close();
    if (path == nullptr || mode == nullptr) {
        return false;
    }
    stream_ = ::_wfsopen(path, mode, share);
    return stream_ != nullptr;
}

void MCFileBase::Close()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

MCFile::MCFile() = default;
MCFile::~MCFile() = default;

namespace {

bool KindWanted(standin::EntityKind kind, bool solids, bool surfaces, bool meshes)
{
    // Other, and any kind not listed, is never wanted.
    switch (kind) {
    case standin::EntityKind::Solid: return solids;
    case standin::EntityKind::Surface: return surfaces;
    case standin::EntityKind::Mesh: return meshes;
    case standin::EntityKind::Other: break;
    }
    return false;
}

std::string StlHeader(const wchar_t* path)
{
    // Only the file name goes into the header, not the folder. A null path gives an empty name.
    const std::wstring name = path != nullptr ? std::filesystem::path(path).filename().wstring() : std::wstring();
    return "Stand-in host binary STL: " + WideToUtf8(name);
}

} // namespace

bool wr_stl(double tolerance, MCFileBase& file, const wchar_t* path, int level, bool ascii, bool solids,
            bool surfaces, bool meshes, bool /*progress*/)
{
    // Only binary output is written: an ascii request or an unopened file fails before anything
    // reaches the stream.
    if (!file.IsOpen() || ascii) {
        return false;
    }
    HostDatabase& database = HostDatabase::Instance();
    std::vector<standin::Triangle> triangles;
    for (std::size_t i = 0; i < database.EntityCount(); ++i) {
        const standin::Entity& entity = database.EntityAt(i);
        // An entity is exported only if it is live, selected, on the requested level (-1 takes
        // every level), has a shape, and is of a wanted kind.
        if (!database.IsLive(i) || !database.IsSelected(i) || (level != -1 && entity.level != level) ||
            !entity.shape || !KindWanted(standin::KindOfType(entity.typeCode), solids, surfaces, meshes)) {
            continue;
        }
        const std::vector<standin::Triangle> shape = standin::Tessellate(*entity.shape, tolerance);
        triangles.insert(triangles.end(), shape.begin(), shape.end());
    }
    // With no matching entity the triangle list is empty, and BinaryStl's bytes are still written.
    const std::string bytes = standin::BinaryStl(StlHeader(path), triangles);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) == bytes.size();
    // fflush runs first and even after a short write; success needs both a full write and a good
    // flush.
    return std::fflush(file.Stream()) == 0 && written;
}
