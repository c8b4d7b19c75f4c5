/*
 * Builds small triangle meshes for tests and writes them out as binary or ASCII STL. FacetOf
 * derives each facet's unit normal from the order of its corners, so BoxFacets and Flipped only
 * choose corner order and the normals follow from it. BinaryStlOf and AsciiStlOf serialize the
 * same StlFacet list, which lets tests feed identical geometry through either STL form.
 */
#include "tests/export/machine/geometry_test_meshes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

StlFacet FacetOf(const Corner& a, const Corner& b, const Corner& c)
{
    // Edge vectors from a to b and from a to c. By the right-hand rule, their cross product points
    // toward the side from which a, b, c run counter-clockwise. Example: corners (0,0,0), (1,0,0),
    // (0,1,0) give u=(1,0,0), v=(0,1,0) and n=(0,0,1).
    const Corner u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Corner v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Corner n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Repeated or collinear corners give a zero cross product. The guard skips the division, so
    // such a facet keeps a zero normal instead of getting NaN components.
    if (length > 0) {
        n = {n[0] / length, n[1] / length, n[2] / length};
    }
    StlFacet facet;
    facet.normal = n;
    facet.corners = {a, b, c};
    return facet;
}

std::vector<StlFacet> BoxFacets(const Corner& low, const Corner& high)
{
    // Picks low or high on each axis from a 0/1 selector. For example, p(1,0,1) is {high[0],
    // low[1], high[2]}.
    const auto p = [&](int x, int y, int z) {
        return Corner{x ? high[0] : low[0], y ? high[1] : low[1], z ? high[2] : low[2]};
    };
    // Each side as two facets, counter-clockwise seen from outside.
    const int quads[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, // bottom
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, // top
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // front
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, // back
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, // left
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, // right
    };
    std::vector<StlFacet> facets;
    for (const auto& q : quads) {
        const Corner a = p(q[0][0], q[0][1], q[0][2]);
        const Corner b = p(q[1][0], q[1][1], q[1][2]);
        const Corner c = p(q[2][0], q[2][1], q[2][2]);
        const Corner d = p(q[3][0], q[3][1], q[3][2]);
        // Each quad a,b,c,d is split along its a–c diagonal into (a,b,c) and (a,c,d), and both
        // halves keep the quad's winding. Six sides therefore give twelve facets. For a unit box,
        // the bottom's first facet has u=(0,1,0) and v=(1,1,0), so its normal is (0,0,-1),
        // pointing down and out.
        facets.push_back(FacetOf(a, b, c));
        facets.push_back(FacetOf(a, c, d));
    }
    return facets;
}

std::vector<StlFacet> Flipped(std::vector<StlFacet> facets)
{
    for (StlFacet& facet : facets) {
        // Swapping the second and third corners reverses the winding. Recomputing through FacetOf
        // makes the stored normal the negation of the old one, so it never keeps the old
        // direction.
        facet = FacetOf(facet.corners[0], facet.corners[2], facet.corners[1]);
    }
    return facets;
}

std::string BinaryStlOf(const std::vector<StlFacet>& facets)
{
    // Binary STL begins with an 80-byte header and a 4-byte facet count, so 84 zeroed bytes come
    // first. The 25-byte text fills the start of the header, and the rest of the header stays
    // zero.
    std::string bytes(84, '\0');
    std::memcpy(bytes.data(), "binary STL made by a test", 25);
    const auto count = static_cast<std::uint32_t>(facets.size());
    // The count is written least significant byte first whatever the host order. For example, 12
    // facets give the bytes 12, 0, 0, 0 at offsets 80 to 83.
    for (int i = 0; i < 4; ++i) {
        bytes[80 + static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    }
    for (const StlFacet& facet : facets) {
        const auto put = [&](float value) {
            char raw[4];
            // The float's four bytes are copied in the host's own byte order.
            std::memcpy(raw, &value, 4);
            bytes.append(raw, 4);
        };
        for (const float n : facet.normal) {
            put(n);
        }
        for (const Corner& corner : facet.corners) {
            for (const float c : corner) {
                put(c);
            }
        }
        // Each record is 12 floats (48 bytes) plus a zero 2-byte attribute field, 50 bytes in all.
        // The twelve box facets therefore make 84 + 600 = 684 bytes.
        bytes.append(2, '\0');
    }
    return bytes;
}

std::string AsciiStlOf(const std::vector<StlFacet>& facets)
{
    std::ostringstream text;
    // Nine significant digits print any float so that it reads back as the same value, which keeps
    // the ASCII text equal in value to the binary form.
    text.precision(9);
    text << "solid test\n";
    for (const StlFacet& facet : facets) {
        text << " facet normal " << facet.normal[0] << ' ' << facet.normal[1] << ' ' << facet.normal[2]
             << "\n  outer loop\n";
        for (const Corner& corner : facet.corners) {
            text << "   vertex " << corner[0] << ' ' << corner[1] << ' ' << corner[2] << '\n';
        }
        text << "  endloop\n endfacet\n";
    }
    text << "endsolid test\n";
    return text.str();
}
