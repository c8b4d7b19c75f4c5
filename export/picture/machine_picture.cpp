/*
 * Draws a machine's geometry by reading the source twice. MeasuringReceiver records each file's
 * box, or its full analysis when findings are wanted; DrawMachinePicture then matches these to the
 * machine's references to choose the parts, their colours and the box the camera must frame.
 * DrawingReceiver gathers the facets of those parts in batches, projects and shades each batch
 * across the threads, and gives it to TriangleRasterizer, whose Resolve makes the image. Stopping
 * comes through keepGoing, which the source asks after each piece and the drawing asks after each
 * batch; a machine with nothing to draw gets a picture that says why.
 */
#include "picture/machine_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "machine/geometry_analysis.h"
#include "machine/stl_facet_stream.h"
#include "picture/parallel_work.h"
#include "picture/picture_text.h"
#include "picture/triangle_rasterizer.h"

namespace {

using Vector = std::array<double, 3>;

// Triangles drawn together: their memory is the fixed part of the picture's.
constexpr std::size_t kBatchTriangles = 1 << 16;
// The most threads used for projecting and rasterising; DrawMachinePicture keeps
// hardware_concurrency between 1 and this.
constexpr unsigned kMostThreads = 8;

// The light comes from the upper left, in front of the machine (in the
// camera's axes: right, up, away from the viewer): in the isometric view a
// box shows a bright top, a lit left side and a right side in half light.
constexpr double kAmbient = 0.5;
// kAmbient and kDiffuse add up to 1, so a face turned fully to the light keeps its colour and a
// face turned away from it keeps half.
constexpr double kDiffuse = 0.5;
// Normalised once, so that in Project the dot product with the normal, divided by the normal's
// length, is the cosine of the angle to the light.
const Vector kLight = [] {
    const Vector v = {-0.3, 0.55, -0.78};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return Vector{v[0] / length, v[1] / length, v[2] / length};
}();
// How much of the signal colour a part with findings takes.
constexpr double kFindingShare = 0.75;

// Blends each of red, green and blue linearly and rounds it; the top byte is dropped. Example: a
// channel of 0xA0 mixed with 0xF0 at share 0.75 gives 160 × 0.25 + 240 × 0.75 = 220.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double share)
{
    const auto channel = [&](int shift) {
        const double mixed = ((a >> shift) & 0xFF) * (1 - share) + ((b >> shift) & 0xFF) * share;
        return static_cast<std::uint32_t>(std::lround(mixed)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// The intensity is clamped to 0..1 and turned into a factor from 0 to 256, and each channel is
// multiplied by it and shifted right by 8. A factor of 256 leaves a channel as it is, and 128
// halves it: 0xA0 (160) becomes 80.
std::uint32_t Shade(std::uint32_t colour, double intensity)
{
    const auto factor = static_cast<std::uint32_t>(std::clamp(intensity, 0.0, 1.0) * 256);
    const auto channel = [&](int shift) { return std::min(255u, (((colour >> shift) & 0xFF) * factor) >> 8) << shift; };
    return channel(16) | channel(8) | channel(0);
}

// The first reading: the box around each file, and its analysis when findings are wanted.
class MeasuringReceiver final : public MachineGeometryReceiver {
public:
    // With analysis on, facets go to GeometryFileAnalyzer and its Finish result becomes the file's
    // measure. Without it, facets are only counted and bounded here.
    explicit MeasuringReceiver(bool analyse) : analyse_(analyse) {}

    bool BeginFile(const std::string& path, std::uint64_t size) override
    {
        path_ = path;
        current_ = GeometryFileAnalysis{};
        current_.bytes = size;
        if (analyse_) {
            analyzer_.emplace(size);
        }
        // Every file is accepted, because this reading has to measure all of them.
        return true;
    }

    void Facets(std::span<const StlFacet> facets) override
    {
        if (analyzer_) {
            analyzer_->Add(facets);
            return;
        }
        for (const StlFacet& facet : facets) {
            ++current_.facets;
            // A facet with a corner that is not finite is still counted, but it does not widen the
            // box, so it cannot stretch the camera's view.
            if (HasFiniteCorners(facet)) {
                for (const auto& corner : facet.corners) {
                    current_.bounds.Add(corner);
                }
            }
        }
    }

    void EndFile() override
    {
        if (analyzer_) {
            // The analyser's result replaces the whole measure, including the byte count set in
            // BeginFile.
            current_ = analyzer_->Finish();
            analyzer_.reset();
        }
        // Measures are keyed by path, so a path that appears again keeps the last file's measure.
        // std::less<> lets DrawMachinePicture look up a path without building a new string.
        measured_[path_] = current_;
    }

    std::map<std::string, GeometryFileAnalysis, std::less<>>& Measured() { return measured_; }

private:
    bool analyse_;
    std::string path_;
    GeometryFileAnalysis current_;
    std::optional<GeometryFileAnalyzer> analyzer_;
    std::map<std::string, GeometryFileAnalysis, std::less<>> measured_;
};

// A facet waiting to be drawn, with its part's colour.
struct PendingFacet {
    StlFacet facet;
    std::uint32_t colour;
};

// The facet on the picture, shaded: the side that faces the viewer is lit,
// whichever way the corners run, so an open or flipped part still shows its shape.
ScreenTriangle Project(const PendingFacet& pending, const ViewCamera& camera, float samples)
{
    // The corners are scaled to the rasteriser's sample grid. The normal is the cross product of
    // two edges, turned into the camera's axes, and its sign is set so it faces the viewer.
    const StlFacet& facet = pending.facet;
    ScreenTriangle triangle;
    for (std::size_t c = 0; c < 3; ++c) {
        const ProjectedCorner p = camera.Project(facet.corners[c]);
        triangle.x[c] = p.x * samples;
        triangle.y[c] = p.y * samples;
        triangle.depth[c] = p.depth;
    }
    const auto& k = facet.corners;
    // Edges are taken from the first corner in double precision; their cross product has a length
    // of twice the facet's area.
    const Vector u = {double{k[1][0]} - k[0][0], double{k[1][1]} - k[0][1], double{k[1][2]} - k[0][2]};
    const Vector v = {double{k[2][0]} - k[0][0], double{k[2][1]} - k[0][1], double{k[2][2]} - k[0][2]};
    const Vector normal =
        camera.Turn({u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]});
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // The camera's third axis points away from the viewer, so a normal with z ≤ 0 already faces
    // the viewer; otherwise it is flipped, and whichever side is seen gets lit.
    const double towardsViewer = normal[2] <= 0 ? 1.0 : -1.0;
    // A facet with no area has a normal of length 0 and gets facing 0, so only ambient light
    // (intensity 0.5). A negative cosine is clamped to 0 for the same result.
    const double facing =
        length > 0 ? std::max(0.0, towardsViewer *
                                       (normal[0] * kLight[0] + normal[1] * kLight[1] + normal[2] * kLight[2]) / length)
                   : 0;
    triangle.colour = Shade(pending.colour, kAmbient + kDiffuse * facing);
    return triangle;
}

// The second reading: the facets of the parts, gathered in batches that are
// projected and shaded, then drawn, each step spread over the threads.
class DrawingReceiver final : public MachineGeometryReceiver {
public:
    // Holds references to colours, camera, rasteriser and keepGoing, so the caller must keep them
    // alive during Read. Both vectors are sized once, so every batch reuses the same memory.
    DrawingReceiver(const std::map<std::string, std::uint32_t, std::less<>>& colours, const ViewCamera& camera,
                    TriangleRasterizer& rasterizer, unsigned threads, const std::function<bool()>& keepGoing)
        : colours_(colours), camera_(camera), rasterizer_(rasterizer), threads_(threads), keepGoing_(keepGoing)
    {
        pending_.reserve(kBatchTriangles);
        screen_.resize(kBatchTriangles);
    }

    bool BeginFile(const std::string& path, std::uint64_t) override
    {
        // Only files that are in colours (parts with facets and a box) are drawn; returning false
        // makes the source pass over the facets of any other file.
        const auto found = colours_.find(path);
        if (found == colours_.end()) {
            return false;
        }
        colour_ = found->second;
        return true;
    }

    void Facets(std::span<const StlFacet> facets) override
    {
        for (const StlFacet& facet : facets) {
            // Non-finite facets are left out here too, because they took no part in the box the
            // camera frames. A batch is drawn as soon as it is full.
            if (HasFiniteCorners(facet)) {
                pending_.push_back({facet, colour_});
                if (pending_.size() == kBatchTriangles) {
                    Flush();
                }
            }
        }
    }

    void EndFile() override {}

    // Splits the batch into threads_ ranges that touch and do not overlap, so each thread writes
    // only its own entries of screen_. Example: 10 facets over 4 threads give the ranges 0–2, 2–5,
    // 5–7 and 7–10.
    void Flush()
    {
        // Once stopped, later batches are thrown away without being drawn, but the pending list is
        // still cleared.
        if (!stopped_ && !pending_.empty()) {
            const std::size_t count = pending_.size();
            const float samples = static_cast<float>(rasterizer_.SamplesPerSide());
            RunInParallel(threads_, [&](unsigned part) {
                const std::size_t begin = count * part / threads_;
                const std::size_t end = count * (part + 1) / threads_;
                for (std::size_t i = begin; i < end; ++i) {
                    screen_[i] = Project(pending_[i], camera_, samples);
                }
            });
            rasterizer_.Draw(std::span(screen_).first(count));
            facets_ += count;
            // keepGoing is asked once per batch, after the batch is drawn.
            stopped_ = keepGoing_ && !keepGoing_();
        }
        pending_.clear();
    }

    [[nodiscard]] bool Stopped() const { return stopped_; }
    [[nodiscard]] std::uint64_t FacetsDrawn() const { return facets_; }

private:
    const std::map<std::string, std::uint32_t, std::less<>>& colours_;
    const ViewCamera& camera_;
    TriangleRasterizer& rasterizer_;
    const unsigned threads_;
    const std::function<bool()>& keepGoing_;
    // Only a starting value, since BeginFile sets the colour before any facet of an accepted file
    // arrives.
    std::uint32_t colour_ = kNeutralGrey;
    std::vector<PendingFacet> pending_;
    std::vector<ScreenTriangle> screen_;
    std::uint64_t facets_ = 0;
    bool stopped_ = false;
};

PictureImage MessagePicture(int width, int height, const std::string& why)
{
    PictureImage image;
    image.width = width;
    image.height = height;
    // The picture is filled with the background colour, then both lines are centred on it.
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kPictureBackground);
    DrawCentredLines(image, {"Nothing to draw", why}, kPictureTextColour);
    return image;
}

Status Stopped() { return Status::Failure(FailureKind::kCancelled, "the picture was stopped"); }

} // namespace

Result<MachinePicture> DrawMachinePicture(MachineGeometrySource& source, const PictureOptions& options)
{
    // Sides outside the limits are clamped: 10 × 5000 becomes 16 × 4096.
    const int width = std::clamp(options.width, kSmallestPictureSide, kLargestPictureSide);
    const int height = std::clamp(options.height, kSmallestPictureSide, kLargestPictureSide);
    // markFindings needs the analysis, so it turns the analysis on as well.
    const bool analyse = options.findFindings || options.markFindings;

    MeasuringReceiver measuring(analyse);
    if (Status read = source.Read(measuring, options.keepGoing); !read) {
        return read;
    }
    // The parts: the files the machine names that hold facets, in its order.
    MachinePicture picture;
    std::vector<AnalysedGeometryFile> analysed;
    GeometryBounds box;
    std::map<std::string, std::uint32_t, std::less<>> colours;
    std::size_t named = 0;
    // The references are read only after Read has succeeded, because only then are they known.
    // named counts each reference, found or not; measured files that no reference names are
    // ignored.
    for (const GeometryReference& reference : source.References()) {
        ++named;
        const auto measured = measuring.Measured().find(reference.path);
        if (measured == measuring.Measured().end()) {
            continue;
        }
        analysed.push_back({reference.path, measured->second});
        // Only files with facets and a box that is not empty become parts with a colour and widen
        // the box. analysed still holds every referenced file that was measured, for the findings.
        if (measured->second.facets > 0 && !measured->second.bounds.Empty()) {
            box.AddBox(measured->second.bounds);
            colours[reference.path] = reference.colour.value_or(kNeutralGrey);
        }
    }
    if (analyse) {
        picture.findings = FindGeometryProblems(analysed, source.Unit());
    }
    if (options.markFindings) {
        std::set<std::string, std::less<>> marked;
        for (const GeometryFinding& finding : picture.findings) {
            // The set makes sure a part is mixed with the signal colour only once, however many
            // findings it has; findings on files that are not drawn are neither marked nor
            // counted.
            if (const auto part = colours.find(finding.path); part != colours.end() && marked.insert(finding.path).second) {
                part->second = Mix(part->second, kFindingColour, kFindingShare);
            }
        }
        picture.partsMarked = marked.size();
    }
    if (colours.empty()) {
        // The message tells three cases apart: no references at all, references but none measured,
        // or files measured with nothing that can be drawn.
        picture.message = named == 0 ? "the machine names no geometry files"
                          : analysed.empty()
                              ? "none of its " + GroupedNumber(named) + " geometry files could be found or read"
                              : "its geometry files hold no facets that can be drawn";
        picture.image = MessagePicture(width, height, picture.message);
        return picture;
    }

    // Example: 1600 × 1200 is 1,920,000 pixels, within the limit, so the picture is drawn with 2
    // samples a side; 4096 × 4096 is not, so it gets 1.
    const bool smooth = std::int64_t{width} * height <= kLargestSmoothedPicture;
    // hardware_concurrency may return 0, and the clamp turns that into 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    TriangleRasterizer rasterizer(width, height, smooth ? 2 : 1, kPictureBackground, threads);
    const ViewCamera camera(options.view, box, width, height);
    DrawingReceiver drawing(colours, camera, rasterizer, threads, options.keepGoing);
    // The source is given this combined check, so that once a batch has seen a stop, the source
    // stops reading too instead of reading on to the end.
    const std::function<bool()> keepGoing = [&] {
        return !drawing.Stopped() && (!options.keepGoing || options.keepGoing());
    };
    if (Status read = source.Read(drawing, keepGoing); !read) {
        // A stop that happened while drawing makes the source fail, and it is reported as a
        // cancelled picture.
        return drawing.Stopped() ? Stopped() : read;
    }
    // Draws the last batch, which was not full, and may set the stop on its own.
    drawing.Flush();
    if (drawing.Stopped()) {
        return Stopped();
    }
    picture.image = rasterizer.Resolve();
    picture.partsDrawn = colours.size();
    picture.facetsDrawn = drawing.FacetsDrawn();
    if (picture.partsMarked > 0) {
        // The legend's scale grows with the picture, with at least 1: 1600 × 1200 gives min(4, 4)
        // = 4, which puts the text 32 pixels from the left and at y = 1200 − 48 − 24 = 1128.
        const int scale = std::max(1, std::min(width / 400, height / 300));
        const std::string legend = "Orange: parts with geometry findings (" + GroupedNumber(picture.partsMarked) + ")";
        DrawText(picture.image, 8 * scale, height - TextHeight(scale) - 6 * scale, legend, kFindingColour, scale);
    }
    return picture;
}
