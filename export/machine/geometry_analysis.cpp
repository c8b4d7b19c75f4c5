/*
 * Analyses an STL file's facets, counting facets, degenerate facets and stored normals that point
 * against the corner order, and, when memory allows, how corners join into edges and shells.
 * AnalyseGeometryFile reads the file in pieces through an StlFacetStream that passes facets to a
 * GeometryFileAnalyzer. The analyzer numbers each distinct corner through an open-addressed hash
 * table, with a small cache of recent corners in front of it. For each facet it records the three
 * corner numbers and a signed volume. Finish groups edges by corner and unites corners into
 * shells. If the table would outgrow its allowance, joining stops and only the per-facet counts
 * remain.
 */
#include "machine/geometry_analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/system_error_text.h"
#include "files/whole_file.h"

namespace {

// The smallest memory allowance is 1 MiB, whatever the file size.
constexpr std::uint64_t kSmallestAllowance = std::uint64_t{1} << 20;
// The table of corners is grown before it is this full.
constexpr double kMostTableLoad = 0.7;
// Corner numbers stay below this, so that an edge's far corner and its
// direction share one 32-bit word.
constexpr std::uint32_t kMostCorners = 0x7FFFFFFF;
// The top bit is free because corner numbers stay below kMostCorners.
constexpr std::uint32_t kForwardBit = 0x80000000u;
// A facet is treated as having no area when the parallelogram of its sides is
// smaller than this share of its longest side squared (a sliver thinner than
// float coordinates can tell from a line).
constexpr double kLeastRelativeArea = 1e-6;
// A stored normal points against the facets' order when the angle between
// them is more than 120 degrees; nearer ones are rounding.
constexpr double kReversedNormalCosine = -0.5;

using Vector = std::array<double, 3>;

Vector Difference(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    // Each float is widened to double before subtracting, so differences are not rounded to float.
    return {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]};
}

Vector Cross(const Vector& a, const Vector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

std::uint32_t CoordinateBits(float value)
{
    // -0 and +0 are the same place.
    return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value);
}

std::uint32_t CornerHash(const std::uint32_t bits[3])
{
    // Coordinates such as 12.5 have many zero bits at the low end of their
    // floats: every bit is mixed into every other (MurmurHash3's finaliser),
    // or the table's slots would crowd together.
    std::uint64_t h = (std::uint64_t{bits[0]} << 32 | bits[1]) ^ (bits[2] * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    // The table masks the low bits of this result, which the final mixing has spread across the
    // whole input.
    return static_cast<std::uint32_t>(h);
}

// Uses path compression: the second loop points every node on the path straight at the root. With
// parent = [0,0,1,2], FindRoot(3) returns 0 and sets parent[3] and parent[2] to 0.
std::uint32_t FindRoot(std::vector<std::uint32_t>& parent, std::uint32_t v)
{
    std::uint32_t root = v;
    while (parent[root] != root) {
        root = parent[root];
    }
    while (parent[v] != root) {
        v = std::exchange(parent[v], root);
    }
    return root;
}

template <typename T>
std::uint64_t BytesOf(const std::vector<T>& v)
{
    // Capacity rather than size is used, so the count is the memory actually held.
    return std::uint64_t{v.capacity()} * sizeof(T);
}

} // namespace

void GeometryBounds::Add(const std::array<float, 3>& point)
{
    for (std::size_t i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], point[i]);
        max[i] = std::max(max[i], point[i]);
    }
}

void GeometryBounds::AddBox(const GeometryBounds& other)
{
    // An empty box is skipped, so its starting values never widen this one.
    if (!other.Empty()) {
        Add(other.min);
        Add(other.max);
    }
}

double GeometryBounds::LargestExtent() const
{
    if (Empty()) {
        return 0;
    }
    double largest = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        largest = std::max(largest, double{max[i]} - min[i]);
    }
    return largest;
}

std::uint64_t GeometryFileAnalyzer::MemoryAllowance(std::uint64_t fileSize)
{
    // The allowance is 1.5 times the file size, with 1 MiB as the minimum. A 10,000,000-byte file
    // gets 15,000,000 bytes, and a 100 KB file gets 1 MiB.
    return std::max(kSmallestAllowance, fileSize + fileSize / 2);
}

GeometryFileAnalyzer::GeometryFileAnalyzer(std::uint64_t fileSize) : allowance_(MemoryAllowance(fileSize))
{
    result_.bytes = fileSize;
    // No STL facet takes fewer than 50 bytes of its file (a binary record;
    // an ASCII facet's words are longer), so this many records never regrow.
    const std::uint64_t mostFacets = fileSize / 50 + 1;
    // The cap keeps corner numbers of all recorded facets within kMostCorners. For a
    // 1,000,000-byte file, 20,001 records are reserved.
    records_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(mostFacets, kMostCorners / 3)));
    // A closed mesh has about half as many corners as facets.
    std::uint64_t slots = 16;
    // The slot count stays a power of two because CornerId masks the hash with it. For 20,001
    // facets, 8192 × 0.7 is less than 10,000.5 but 16384 × 0.7 is not, so 16384 slots are used.
    while (static_cast<double>(slots) * kMostTableLoad < static_cast<double>(mostFacets) / 2) {
        slots *= 2;
    }
    table_.resize(static_cast<std::size_t>(slots));
    // The cache is indexed by masking the hash, which requires kRecentCorners to be a power of
    // two.
    recent_.resize(kRecentCorners);
    NoteMemory();
}

GeometryFileAnalyzer::~GeometryFileAnalyzer() = default;

void GeometryFileAnalyzer::NoteMemory()
{
    // The peak is the sum of the capacities of all three vectors.
    peakMemory_ = std::max(peakMemory_, BytesOf(records_) + BytesOf(table_) + BytesOf(recent_));
}

void GeometryFileAnalyzer::Add(std::span<const StlFacet> facets)
{
    for (const StlFacet& facet : facets) {
        AddFacet(facet);
    }
}

void GeometryFileAnalyzer::AddFacet(const StlFacet& facet)
{
    // Every facet is counted, including those rejected below.
    ++result_.facets;
    // A facet with a non-finite corner changes neither the bounds nor any other count.
    if (!HasFiniteCorners(facet)) {
        ++result_.degenerateFacets;
        return;
    }
    for (const auto& corner : facet.corners) {
        result_.bounds.Add(corner);
    }
    const Vector side1 = Difference(facet.corners[1], facet.corners[0]);
    const Vector side2 = Difference(facet.corners[2], facet.corners[0]);
    const Vector side3 = Difference(facet.corners[2], facet.corners[1]);
    const Vector normal = Cross(side1, side2);
    // This is the length of the cross product, which is twice the triangle's area. For sides
    // (1,0,0) and (0,1e-7,0) it is 1e-7, which is below 1e-6 × 1, so the facet has no area.
    const double area = std::sqrt(Dot(normal, normal));
    const double longest = std::max({Dot(side1, side1), Dot(side2, side2), Dot(side3, side3)});
    // Writing the test as a negation makes a NaN area count as no area.
    const bool noArea = !(area > kLeastRelativeArea * longest);
    if (!noArea) {
        const Vector stored = {facet.normal[0], facet.normal[1], facet.normal[2]};
        const double storedLength = std::sqrt(Dot(stored, stored));
        // This tests whether the angle exceeds 120 degrees without dividing by the lengths. A
        // stored normal that is zero or not finite is never counted as reversed.
        if (std::isfinite(storedLength) && storedLength > 0 &&
            Dot(stored, normal) < kReversedNormalCosine * storedLength * area) {
            ++result_.reversedNormals;
        }
    }
    // Once joining has stopped, only the degenerate count still changes.
    if (!result_.cornersJoined) {
        result_.degenerateFacets += noArea ? 1 : 0;
        return;
    }
    std::uint32_t ids[3];
    for (std::size_t c = 0; c < 3; ++c) {
        ids[c] = CornerId(facet.corners[c]);
        // Numbering a corner can stop joining partway through a facet, in which case the facet is
        // dropped.
        if (!result_.cornersJoined) {
            result_.degenerateFacets += noArea ? 1 : 0;
            return;
        }
    }
    // Two corners at the same place collapse an edge. Such a facet is degenerate and is not
    // recorded.
    if (ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2]) {
        ++result_.degenerateFacets;
        return;
    }
    if (noArea) {
        // A sliver still joins its neighbours: its edges count, its area does not.
        ++result_.degenerateFacets;
    }
    // The signed volumes of a closed shell add up to the same total whatever the reference point.
    // Using a corner of the mesh as that point keeps each term near the mesh's own size.
    if (!haveReference_) {
        haveReference_ = true;
        reference_ = {facet.corners[0][0], facet.corners[0][1], facet.corners[0][2]};
    }
    const auto relative = [&](std::size_t c) {
        return Vector{facet.corners[c][0] - reference_[0], facet.corners[c][1] - reference_[1],
                      facet.corners[c][2] - reference_[2]};
    };
    // The triple product is six times the signed volume of the tetrahedron from the reference
    // point. Its sign follows the facet's winding.
    const double volume = Dot(relative(0), Cross(relative(1), relative(2)));
    if (records_.size() == records_.capacity()) {
        // Only when the file holds more facets than its size allows (it grew while read).
        records_.reserve(records_.size() * 2);
        NoteMemory();
    }
    // Each record holds three corner numbers and its volume as a float.
    records_.push_back({{ids[0], ids[1], ids[2]}, static_cast<float>(volume)});
}

std::uint32_t GeometryFileAnalyzer::CornerId(const std::array<float, 3>& corner)
{
    // Slot id 0 marks an empty slot, so a stored id is the corner number plus 1.
    CornerSlot wanted{{CoordinateBits(corner[0]), CoordinateBits(corner[1]), CoordinateBits(corner[2])}, 0};
    const std::uint32_t hash = CornerHash(wanted.bits);
    // A cache hit skips probing the table altogether.
    CornerSlot& recent = recent_[hash & (kRecentCorners - 1)];
    if (recent.id != 0 && std::memcmp(recent.bits, wanted.bits, sizeof(wanted.bits)) == 0) {
        return recent.id - 1;
    }
    std::size_t mask = table_.size() - 1;
    std::size_t at = hash & mask;
    while (true) {
        // Uses linear probing. Keeping the load below 0.7 guarantees an empty slot, so the loop
        // always ends.
        const CornerSlot& slot = table_[at];
        if (slot.id == 0) {
            break;
        }
        if (std::memcmp(slot.bits, wanted.bits, sizeof(wanted.bits)) == 0) {
            // A corner found in the table also refreshes the cache.
            recent = slot;
            return slot.id - 1;
        }
        at = (at + 1) & mask;
    }
    if (corners_ >= kMostCorners ||
        (static_cast<double>(corners_ + 1) > kMostTableLoad * static_cast<double>(table_.size()) && !GrowTable())) {
        StopJoining();
        return 0;
    }
    // The table may have grown, so the mask and the starting slot are recomputed.
    mask = table_.size() - 1;
    at = hash & mask;
    while (table_[at].id != 0) {
        at = (at + 1) & mask;
    }
    // Corner numbers start at 0, and each stored id is one more than its number.
    wanted.id = ++corners_;
    table_[at] = wanted;
    recent = wanted;
    return corners_ - 1;
}

bool GeometryFileAnalyzer::GrowTable()
{
    // The estimate counts the old table together with a new one twice its size, which is three
    // times the current table.
    const std::uint64_t grown = BytesOf(records_) + 3 * BytesOf(table_) + BytesOf(recent_);
    if (grown > allowance_) {
        return false;
    }
    // Every occupied slot is reinserted with the same hash and probing, now masked to the doubled
    // size.
    std::vector<CornerSlot> larger(table_.size() * 2);
    const std::size_t mask = larger.size() - 1;
    for (const CornerSlot& slot : table_) {
        if (slot.id != 0) {
            std::size_t at = CornerHash(slot.bits) & mask;
            while (larger[at].id != 0) {
                at = (at + 1) & mask;
            }
            larger[at] = slot;
        }
    }
    peakMemory_ = std::max(peakMemory_, BytesOf(records_) + BytesOf(table_) + BytesOf(larger) + BytesOf(recent_));
    table_ = std::move(larger);
    return true;
}

void GeometryFileAnalyzer::StopJoining()
{
    result_.cornersJoined = false;
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<CornerSlot>().swap(table_);
    std::vector<CornerSlot>().swap(recent_);
    std::vector<FacetRecord>().swap(records_);
}

GeometryFileAnalysis GeometryFileAnalyzer::Finish()
{
    // After numbering, the table and cache are no longer needed. Freeing them first keeps them out
    // of the edge-counting peak.
    std::vector<CornerSlot>().swap(table_);
    std::vector<CornerSlot>().swap(recent_);
    if (result_.cornersJoined) {
        result_.corners = corners_;
        std::vector<std::uint8_t> cornerOnBadEdge(corners_, 0);
        CountEdges(cornerOnBadEdge);
        CountShells(cornerOnBadEdge);
    }
    std::vector<FacetRecord>().swap(records_);
    return result_;
}

// Every edge goes into the bucket of its lower corner, with its upper corner
// and whether the facet runs along it upwards; the buckets are then small
// (about six edges a corner) and each is sorted on its own.
void GeometryFileAnalyzer::CountEdges(std::vector<std::uint8_t>& cornerOnBadEdge)
{
    // This is a counting sort. First each edge is counted under its lower corner.
    std::vector<std::uint32_t> start(std::size_t{corners_} + 1, 0);
    for (const FacetRecord& record : records_) {
        for (std::size_t e = 0; e < 3; ++e) {
            ++start[std::min(record.corner[e], record.corner[(e + 1) % 3])];
        }
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& count : start) {
        // The counts become start offsets, and the last slot becomes the total. For counts
        // [2,3,1], start becomes [0,2,5,6].
        sum += std::exchange(count, sum);
    }
    std::vector<std::uint32_t> edges(std::size_t{sum});
    peakMemory_ = std::max(peakMemory_, BytesOf(records_) + BytesOf(start) + BytesOf(edges) + BytesOf(cornerOnBadEdge));
    // fill is each bucket's write position, which is start without the final total.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const FacetRecord& record : records_) {
        for (std::size_t e = 0; e < 3; ++e) {
            const std::uint32_t from = record.corner[e];
            const std::uint32_t to = record.corner[(e + 1) % 3];
            const std::uint32_t low = std::min(from, to);
            // Each entry holds the upper corner, with the top bit set when the facet runs from the
            // lower corner to the upper one.
            edges[fill[low]++] = std::max(from, to) | (from < to ? kForwardBit : 0u);
        }
    }
    std::vector<std::uint32_t>().swap(fill);
    const auto upper = [](std::uint32_t entry) { return entry & ~kForwardBit; };
    for (std::uint32_t low = 0; low < corners_; ++low) {
        const auto begin = edges.begin() + start[low];
        const auto end = edges.begin() + start[low + 1];
        // Sorting by the upper corner alone places both uses of an edge next to each other,
        // whatever their direction.
        std::sort(begin, end, [&](std::uint32_t a, std::uint32_t b) { return upper(a) < upper(b); });
        for (auto run = begin; run != end;) {
            auto next = run + 1;
            int forward = (*run & kForwardBit) != 0 ? 1 : 0;
            while (next != end && upper(*next) == upper(*run)) {
                forward += (*next & kForwardBit) != 0 ? 1 : 0;
                ++next;
            }
            const auto count = next - run;
            bool bad = true;
            // An edge used once is open, and one used more than twice is over-shared. With exactly
            // two uses, only one forward and one backward is consistent; 0 or 2 forward uses is a
            // winding conflict.
            if (count == 1) {
                ++result_.openEdges;
            } else if (count > 2) {
                ++result_.overSharedEdges;
            } else if (forward != 1) {
                ++result_.windingConflicts;
            } else {
                bad = false;
            }
            if (bad) {
                // Both ends are marked, so the shell holding them is not counted as closed.
                cornerOnBadEdge[low] = 1;
                cornerOnBadEdge[upper(*run)] = 1;
            }
            run = next;
        }
    }
}

void GeometryFileAnalyzer::CountShells(const std::vector<std::uint8_t>& cornerOnBadEdge)
{
    std::vector<std::uint32_t> parent(corners_);
    for (std::uint32_t v = 0; v < corners_; ++v) {
        parent[v] = v;
    }
    for (const FacetRecord& record : records_) {
        const std::uint32_t a = FindRoot(parent, record.corner[0]);
        for (std::size_t c = 1; c < 3; ++c) {
            const std::uint32_t b = FindRoot(parent, record.corner[c]);
            if (a != b) {
                // b's root is placed under a's root, and a remains a root, so later corners of the
                // same facet join the same tree.
                parent[b] = a;
            }
        }
    }
    // Per shell, by its root corner: its volume, whether it has facets, and whether it is closed.
    std::vector<double> volume(corners_, 0.0);
    std::vector<std::uint8_t> state(corners_, 0); // bit 1: has facets; bit 2: touches a bad edge
    peakMemory_ = std::max(peakMemory_, BytesOf(records_) + BytesOf(parent) + BytesOf(volume) + BytesOf(state) +
                                            BytesOf(cornerOnBadEdge));
    for (const FacetRecord& record : records_) {
        // All unions are finished by now, so every root found here is final.
        const std::uint32_t root = FindRoot(parent, record.corner[0]);
        volume[root] += record.volume;
        state[root] |= 1;
    }
    for (std::uint32_t v = 0; v < corners_; ++v) {
        if (cornerOnBadEdge[v] != 0) {
            state[FindRoot(parent, v)] |= 2;
        }
    }
    for (std::uint32_t v = 0; v < corners_; ++v) {
        // Only root corners ever get bit 1, so each shell with facets is counted exactly once.
        if ((state[v] & 1) == 0) {
            continue;
        }
        ++result_.shells;
        if ((state[v] & 2) == 0) {
            ++result_.closedShells;
            // A closed shell whose signed volume adds up to a negative total has its facets wound
            // inside out.
            if (volume[v] < 0) {
                ++result_.insideOutShells;
            }
        }
    }
}

Result<GeometryFileAnalysis> AnalyseGeometryFile(const std::wstring& path, const std::function<bool()>& keepGoing)
{
    std::optional<GeometryFileAnalyzer> analyzer;
    std::optional<StlFacetStream> stream;
    bool stopped = false;
    bool tooLarge = false;
    const FileReadResult read = ReadFileInPieces(
        path,
        [&](std::uint64_t size) {
            // The size is known before any piece is read, so an oversized file is refused without
            // reading it.
            tooLarge = size > kLargestGeometryFile;
            if (tooLarge) {
                return false;
            }
            analyzer.emplace(size);
            // The stream's callback uses the analyzer, so the analyzer must be made first.
            stream.emplace([&](std::span<const StlFacet> facets) { analyzer->Add(facets); });
            stream->Begin(size);
            return true;
        },
        [&](std::span<const std::uint8_t> piece) {
            stream->Consume(piece);
            // An empty keepGoing never stops the read.
            stopped = keepGoing && !keepGoing();
            return !stopped;
        });
    if (stopped) {
        return Status::Failure(FailureKind::kCancelled, "the analysis of " + QuotedPath(path) + " was stopped");
    }
    if (tooLarge) {
        return Status::Failure(FailureKind::kTooLarge,
                               QuotedPath(path) + " is larger than 4 GiB, which the export does not store");
    }
    // An empty file returns a default analysis, and neither Finish is called.
    if (read == kWholeFileEmpty) {
        return GeometryFileAnalysis{};
    }
    if (read != kWholeFileRead) {
        return Status::Failure(FailureKind::kUnreadableFile,
                               "cannot read " + QuotedPath(path) + ": " + read.Why());
    }
    // The stream passes on any facets it still holds before the analyzer finishes.
    stream->Finish();
    return analyzer->Finish();
}
