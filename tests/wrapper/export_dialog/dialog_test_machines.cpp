/*
 * Writes a test machine into a scratch folder and makes synthetic binary STL geometry for it.
 * WriteTestMachine puts each part's GUID into a machine document with null geometry, maps the GUID
 * to its path in a user configuration, and writes the geometry file when the part has bytes.
 * BinaryStl supplies those bytes for LargeScanParts.
 */
#include "tests/wrapper/export_dialog/dialog_test_machines.h"

#include <cstdint>
#include <cstring>

std::wstring WriteTestMachine(const PortableScratchFolder& scratch, const std::vector<TestPart>& parts,
                              const std::string& folder)
{
    std::string components;
    std::string models;
    for (const TestPart& part : parts) {
        // The separator goes before every entry but the first, so the JSON array never ends in a
        // comma.
        components += std::string(components.empty() ? "" : ",\n") + R"(      { "GUID": ")" + part.guid +
                      R"(", "Geometry": null })";
        std::string escaped;
        for (const char c : part.path) {
            // Backslashes are doubled for the JSON string, so a path with one backslash is written
            // with two.
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        models += std::string(models.empty() ? "" : ",\n") + R"(    { "GUID": ")" + part.guid +
                  R"(", "Geometry": { "Path": ")" + escaped + R"(" } })";
        if (part.bytes) {
            std::string relative = part.path;
            for (char& c : relative) {
                // On disk the file goes under Mill/ with forward slashes, e.g. parts\scan.stl
                // becomes Mill/parts/scan.stl.
                c = c == '\\' ? '/' : c;
            }
            scratch.Write(folder + "/Mill/" + relative, *part.bytes);
        }
    }
    scratch.Write(folder + "/Mill.mcfg", "{\n  \"MachineDefinition\": {\n    \"Header\": { \"GUID\": \"\" },\n"
                                         "    \"Parts\": [\n" + components + "\n    ]\n  }\n}\n");
    scratch.Write(folder + "/Mill/config.json",
                  "{ \"UserConfiguration\": { \"Models\": [\n" + models + "\n  ] } }\n");
    return scratch.Path(folder + "/Mill.mcfg");
}

std::string BinaryStl(std::size_t facets)
{
    // Binary STL layout: an 80-byte header, a 4-byte facet count, then 50 bytes per facet (12
    // floats plus a 2-byte attribute left zero); 1200000 facets give 60000084 bytes.
    std::string stl(84 + 50 * facets, '\0');
    // Only the 29 characters are copied, without a terminator; the rest of the header stays zero.
    std::memcpy(stl.data(), "binary STL of a bumpy surface", 29);
    const auto count = static_cast<std::uint32_t>(facets);
    std::memcpy(stl.data() + 80, &count, 4);
    std::uint32_t noise = 12345;
    constexpr std::size_t kRow = 1000;
    for (std::size_t i = 0; i < facets; ++i) {
        // A linear congruential step from a fixed seed, so every run writes the same bytes.
        noise = noise * 1664525u + 1013904223u;
        const float x = static_cast<float>(i % kRow);
        const float y = static_cast<float>(i / kRow);
        const float z = static_cast<float>(noise >> 24) / 64.0f;  // a quarter of a unit of roughness
        // Normal (0,0,1), then vertices (x,y,z), (x+1,y,z) and (x,y+1,z) on a grid 1000 facets
        // wide; each facet is flat at its own height, so neighbours differ in z.
        const float values[12] = {0.0f, 0.0f, 1.0f, x, y, z, x + 1.0f, y, z, x, y + 1.0f, z};
        std::memcpy(stl.data() + 84 + 50 * i, values, sizeof(values));
    }
    return stl;
}

std::vector<TestPart> LargeScanParts()
{
    return {{"BASE", "parts\\scan.stl", BinaryStl(1200000)}, {"VISE", "parts\\vise.stl", BinaryStl(100)}};
}
