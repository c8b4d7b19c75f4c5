/*
 * Helpers that write a small sample machine into a scratch folder and build ASCII or binary STL
 * data for geometry tests.
 */
#include "tests/export/sample_machine.h"

#include <cstring>

std::wstring WriteSampleMachine(const PortableScratchFolder& scratch, std::string_view folder)
{
    // An empty folder writes the machine at the scratch folder's root.
    const std::string base = folder.empty() ? std::string() : std::string(folder) + "/";
    // The base's Geometry is null, so its geometry comes only from config.json.
    scratch.Write(base + "Mill.mcfg", R"({
  // the test's machine
  "MachineDefinition": {
    "Header": { "GUID": "", "Orientation": "Vertical" },
    "Base": { "GUID": "BASE", "Geometry": null }
  }
})");
    // Inside the JSON the path is escaped as parts\\base.stl, which reads as parts\base.stl.
    scratch.Write(base + "Mill/config.json",
                  R"({ "UserConfiguration": { "Models": [ { "GUID": "BASE", "Geometry": { "Path": "parts\\base.stl" } } ] } })");
    scratch.Write(base + "Mill/parts/base.stl", kSampleGeometry);
    return scratch.Path(base + "Mill.mcfg");
}

std::string AsciiStlFacet(std::string_view z)
{
    return "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 " + std::string(z) +
           "\n      vertex 1 0 0\n      vertex 0 1 0\n    endloop\n  endfacet\n";
}

std::string BinaryStl(std::uint32_t countInHeader, std::size_t facets, float value, std::string_view header)
{
    // The header is cut to 80 bytes or padded with spaces to 80.
    std::string bytes(header.substr(0, 80));
    bytes.resize(80, ' ');
    // The count is written little-endian, so 300 gives the bytes 2C 01 00 00. It is independent of
    // facets, so a file can claim more or fewer facets than it holds.
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((countInHeader >> (8 * i)) & 0xFF);
    }
    for (std::size_t f = 0; f < facets; ++f) {
        // Twelve floats, the normal and three vertices, are copied in host byte order, followed by
        // a two-byte zero attribute: 50 bytes per record.
        for (int i = 0; i < 12; ++i) {
            char raw[4];
            std::memcpy(raw, &value, 4);
            bytes.append(raw, 4);
        }
        bytes += std::string(2, '\0');
    }
    return bytes;
}
