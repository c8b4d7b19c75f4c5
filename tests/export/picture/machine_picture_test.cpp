/*
 * Draws machines written into a scratch folder and checks the pixels. WriteMachine composes a
 * machine document, its config.json and one binary STL per part, and Draw opens that document's
 * geometry and renders it with the given options. The tests cover depth order in two views, the
 * three sources of a part's colour, the message drawn when nothing can be drawn, the marking of
 * findings, identical pictures from a bundle and from a machine file, refusal of a payload with
 * one changed byte, a PNG round trip decoded by stb_image, and cancellation through keepGoing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outputs/machine_bundle_assembly.h"
#include "outputs/machine_preparation.h"
#include "picture/machine_geometry_source.h"
#include "picture/machine_picture.h"
#include "picture/open_machine_geometry.h"
#include "picture/png_encoding.h"
#include "tests/export/export_test_support.h"
#include "tests/export/machine/geometry_test_meshes.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// A part of a test machine: its file, its colour text (none when empty) and its facets.
struct Part {
    std::string path;
    // Written verbatim as the component's Colour; RedBeforeBlue uses lower-case and upper-case hex
    // digits, and both cubes must come out in their colour.
    std::string colour;
    std::vector<StlFacet> facets;
    bool inUserConfiguration = false; // assigned by config.json rather than the document
};

bool IsRed(std::uint32_t p) { return RedOf(p) > 150 && GreenOf(p) < 40 && BlueOf(p) < 40; }
bool IsBlue(std::uint32_t p) { return BlueOf(p) > 150 && RedOf(p) < 40 && GreenOf(p) < 40; }

class MachinePictureTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test writes into a fresh folder.
    PortableScratchFolder scratch_;

    // machines/Mill.mcfg with one component per part.
    std::wstring WriteMachine(const std::vector<Part>& parts, const std::string& units = "Millimetre")
    {
        std::string components;
        std::string models;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part& part = parts[i];
            // The geometry object; the Colour member is left out entirely when the part's colour
            // is empty.
            std::string geometry = "{ \"Path\": \"" + part.path + "\"" +
                                   (part.colour.empty() ? "" : ", \"Colour\": \"" + part.colour + "\"") + " }";
            // GUIDs come from the part's index, so a component and its config.json model match by
            // the same "G<i>".
            const std::string guid = "G" + std::to_string(i);
            // For the ColoursComeFrom test's first part this gives the component { "GUID": "G0",
            // "Geometry": null } and the model { "GUID": "G0", "Geometry": [{ "Path":
            // "assigned.stl", "Colour": "0x00c000" }] }.
            if (part.inUserConfiguration) {
                models += std::string(models.empty() ? "" : ", ") + "{ \"GUID\": \"" + guid + "\", \"Geometry\": [" +
                          geometry + "] }";
                // With null in the document, the part's file and colour can come only from
                // config.json.
                geometry = "null";
            } else {
                geometry = "[" + geometry + "]";
            }
            components += std::string(components.empty() ? "" : ", ") + "{ \"GUID\": \"" + guid +
                          "\", \"Geometry\": " + geometry + " }";
            // Each part's path is relative to machines/Mill/, the folder beside the document.
            scratch_.Write("machines/Mill/" + part.path, BinaryStlOf(part.facets));
        }
        scratch_.Write("machines/Mill.mcfg", "{ \"MachineDefinition\": { \"Header\": { \"GUID\": \"\", \"Units\": \"" +
                                                 units + "\" }, \"Components\": [" + components + "] } }");
        // config.json is written even when no part is assigned, then with an empty Models array.
        scratch_.Write("machines/Mill/config.json",
                       "{ \"UserConfiguration\": { \"Models\": [" + models + "] } }");
        return scratch_.Path("machines/Mill.mcfg");
    }

    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning
    // void. On a failure it returns a default-constructed picture, and the caller's checks then
    // fail too.
    static MachinePicture Draw(const std::wstring& path, PictureOptions options = {})
    {
        Result<std::unique_ptr<MachineGeometrySource>> source = OpenMachineGeometry(path);
        EXPECT_TRUE(source) << source.Reason();
        if (!source) {
            return {};
        }
        Result<MachinePicture> picture = DrawMachinePicture(**source, options);
        EXPECT_TRUE(picture) << picture.Reason();
        return picture ? std::move(*picture) : MachinePicture{};
    }

    // A red cube in front of a wider blue one, seen from the front.
    std::vector<Part> RedBeforeBlue() const
    {
        // The red cube spans x and y from -5 to 5. The blue one spans x from -15 to 15 and y from
        // 20 to 30, at the same height in z. Seen from the front, the blue cube is behind the red
        // one and three times as wide.
        return {{"red.stl", "0xff0000", BoxFacets({-5, -5, -5}, {5, 5, 5})},
                {"blue.stl", "0x0000FF", BoxFacets({-15, 20, -5}, {15, 30, 5})}};
    }
};

// Every drawn picture is expected to leave margins, so all four corner pixels are the background.
void ExpectBackgroundCorners(const PictureImage& image)
{
    for (const auto& [x, y] : {std::pair{0, 0}, {image.width - 1, 0}, {0, image.height - 1},
                               {image.width - 1, image.height - 1}}) {
        EXPECT_EQ(image.At(x, y), kPictureBackground) << "corner " << x << ", " << y;
    }
}

TEST_F(MachinePictureTest, ANearerPartHidesTheOneBehindItAndCornersShowTheBackground)
{
    PictureOptions options;
    options.width = 320;
    options.height = 240;
    options.view = PictureView::kFront;
    const MachinePicture picture = Draw(WriteMachine(RedBeforeBlue()), options);
    const PictureImage& image = picture.image;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    // BoxFacets makes 12 triangles per box, two per face, so the two cubes give 24.
    EXPECT_EQ(picture.partsDrawn, 2u);
    EXPECT_EQ(picture.facetsDrawn, 24u);
    // The picture's centre falls on the red cube, which hides the blue one behind it.
    EXPECT_TRUE(IsRed(image.At(160, 120))) << std::hex << image.At(160, 120);
    // The blue cube is three times as wide: beside the red one it shows.
    EXPECT_TRUE(IsBlue(image.At(160 + 80, 120))) << std::hex << image.At(240, 120);
    // The test expects the framing to put 80 pixels either side of the centre past the red cube's
    // edge but still within the wider blue one.
    EXPECT_TRUE(IsBlue(image.At(160 - 80, 120)));
    ExpectBackgroundCorners(image);
    // Above and below the cubes (a third as tall as wide) there is only background.
    EXPECT_EQ(image.At(160, 20), kPictureBackground);

    // Seen from the top, the blue cube lies behind (above in the picture), not hidden.
    options.view = PictureView::kTop;
    // Redraws the same document, already written, with only the view changed.
    const PictureImage top = Draw(scratch_.Path("machines/Mill.mcfg"), options).image;
    ExpectBackgroundCorners(top);
    int red = 0;
    int blue = 0;
    // From the top the cubes' footprints are 30 by 10 for blue and 10 by 10 for red. Blue should
    // cover about three times as many pixels, and the check asks for more than twice.
    for (const std::uint32_t p : top.pixels) {
        red += IsRed(p) ? 1 : 0;
        blue += IsBlue(p) ? 1 : 0;
    }
    EXPECT_GT(blue, 2 * red);
    // Red must still show from the top, where neither cube hides the other.
    EXPECT_GT(red, 0);
}

TEST_F(MachinePictureTest, ColoursComeFromTheDocumentOrTheUserConfigurationElseGrey)
{
    // The green part takes its colour through config.json, and the part with no colour text must
    // come out grey.
    std::vector<Part> parts = {
        {"assigned.stl", "0x00c000", BoxFacets({0, 0, 0}, {10, 10, 10}), true},
        {"plain.stl", "", BoxFacets({20, 0, 0}, {30, 10, 10})},
    };
    PictureOptions options;
    options.width = 400;
    options.height = 200;
    options.view = PictureView::kFront;
    // The cubes span x from 0 to 10 and from 20 to 30, so a front view of 400 by 200 puts one on
    // each side of the centre.
    const PictureImage image = Draw(WriteMachine(parts), options).image;
    // The two cubes side by side: the left green, the right grey.
    const std::uint32_t left = image.At(200 - 100, 100);
    const std::uint32_t right = image.At(200 + 100, 100);
    EXPECT_GT(GreenOf(left), 120u) << std::hex << left;
    EXPECT_LT(RedOf(left), 30u);
    EXPECT_LT(BlueOf(left), 30u);
    // Grey means that red, green and blue lie within 8 of each other. The floor of 60 rules out
    // black.
    EXPECT_NEAR(RedOf(right), GreenOf(right), 8) << std::hex << right;
    EXPECT_NEAR(GreenOf(right), BlueOf(right), 8);
    EXPECT_GT(RedOf(right), 60u);
}

TEST_F(MachinePictureTest, AMachineWithNothingToDrawGivesAPictureThatSaysSo)
{
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::string message;
    };
    // The first case names no geometry file at all. The second names one whose STL holds zero
    // facets.
    const std::vector<Case> cases = {
        {"no geometry", {}, "the machine names no geometry files"},
        {"no facets", {{"empty.stl", "", {}}}, "its geometry files hold no facets that can be drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureOptions options;
        options.width = 640;
        options.height = 480;
        const MachinePicture picture = Draw(WriteMachine(c.parts), options);
        EXPECT_EQ(picture.partsDrawn, 0u);
        EXPECT_EQ(picture.message, c.message);
        // Even with nothing drawn, the picture has the full size that was asked for.
        ASSERT_EQ(picture.image.pixels.size(), 640u * 480u);
        ExpectBackgroundCorners(picture.image);
        // Counts only pixels exactly equal to the text colour; more than 200 shows the message was
        // drawn into the picture.
        int text = 0;
        for (const std::uint32_t p : picture.image.pixels) {
            text += p == kPictureTextColour ? 1 : 0;
        }
        EXPECT_GT(text, 200) << "the message is written into the picture";
    }
}

TEST_F(MachinePictureTest, FindingsMarkTheirPartsInTheSignalColour)
{
    std::vector<StlFacet> open = BoxFacets({-5, -5, -5}, {5, 5, 5});
    // Removing one triangle leaves a hole in the mesh, which is what the findings report. The
    // front face stays whole, so the part still covers the centre in a front view.
    open.erase(open.begin()); // the bottom is open; the front stays whole
    const std::vector<Part> parts = {{"open.stl", "0x0000ff", open}};
    PictureOptions options;
    options.width = 200;
    options.height = 200;
    options.view = PictureView::kFront;
    options.markFindings = true;
    const MachinePicture picture = Draw(WriteMachine(parts), options);
    ASSERT_FALSE(picture.findings.empty());
    EXPECT_EQ(picture.findings[0].path, "open.stl");
    // The finding names the part by its path relative to the machine's folder.
    EXPECT_EQ(picture.partsMarked, 1u);
    const std::uint32_t centre = picture.image.At(100, 100);
    // The part's own colour is pure blue, so red outweighing blue at the centre shows that the
    // marking colour replaced the part's colour.
    EXPECT_GT(RedOf(centre), BlueOf(centre)) << std::hex << centre;
}

TEST_F(MachinePictureTest, ABundleShowsTheMachineItsSignaturesVouchFor)
{
    const std::wstring document = WriteMachine(RedBeforeBlue());
    // The prepared payload is the signed machine file written below as out/Mill.TorlaSim.
    Result<PreparedMachine> prepared = PrepareMachineExport(document, kUnchangedOrientation);
    ASSERT_TRUE(prepared) << prepared.Reason();
    const Bytes machinePayload = prepared->machinePayload;
    const Result<MachineContents> contents = ReadMachineContents(document, kUnchangedOrientation);
    ASSERT_TRUE(contents) << contents.Reason();
    // The bundle is assembled from the same contents, with std::nullopt for its last argument.
    Result<Bytes> bundle = AssembleMachineBundle(*contents, "Mill", std::nullopt);
    ASSERT_TRUE(bundle) << bundle.Reason();
    scratch_.Write("out/Mill.TorlaSimBundle", *bundle);
    scratch_.Write("out/Mill.TorlaSim", machinePayload);

    PictureOptions options;
    options.width = 320;
    options.height = 240;
    options.view = PictureView::kFront;
    // The picture drawn straight from the document is the reference for both files.
    const PictureImage fromDocument = Draw(document, options).image;
    for (const char* file : {"out/Mill.TorlaSimBundle", "out/Mill.TorlaSim"}) {
        SCOPED_TRACE(file);
        const MachinePicture picture = Draw(scratch_.Path(file), options);
        EXPECT_EQ(picture.partsDrawn, 2u);
        // Compares every pixel: the bundle and the machine file must render exactly what the
        // document does.
        EXPECT_TRUE(picture.image.pixels == fromDocument.pixels) << "the same machine, the same picture";
    }

    // One changed byte inside the machine's payload: no picture.
    Bytes tampered = machinePayload;
    // Flips the lowest bit of the middle byte of the payload.
    tampered[tampered.size() / 2] ^= 0x01;
    scratch_.Write("out/Tampered.TorlaSim", tampered);
    Result<std::unique_ptr<MachineGeometrySource>> source = OpenMachineGeometry(scratch_.Path("out/Tampered.TorlaSim"));
    // Opening still succeeds; the refusal comes only when drawing, which checks the signature.
    ASSERT_TRUE(source);
    const Result<MachinePicture> refused = DrawMachinePicture(**source, options);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Reason().find("not a signed machine file"), std::string::npos) << refused.Reason();
}

TEST_F(MachinePictureTest, ThePngHoldsThePictureAndStoppingIsHeard)
{
    PictureOptions options;
    // Odd sizes check that rows are neither padded nor cut in the PNG.
    options.width = 97;
    options.height = 61;
    const MachinePicture picture = Draw(WriteMachine(RedBeforeBlue()), options);
    const std::optional<Bytes> png = EncodePng(picture.image);
    ASSERT_TRUE(png);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asks stb_image for 3 channels, so decoded holds row-major RGB triples. Triple i then matches
    // pixels[i].
    unsigned char* decoded =
        stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &width, &height, &channels, 3);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(width, 97);
    EXPECT_EQ(height, 61);
    bool same = true;
    for (std::size_t i = 0; i < picture.image.pixels.size(); ++i) {
        const std::uint32_t p = picture.image.pixels[i];
        same = same && decoded[3 * i] == RedOf(p) && decoded[3 * i + 1] == GreenOf(p) && decoded[3 * i + 2] == BlueOf(p);
    }
    // The decoder's buffer is freed before the result is checked.
    stbi_image_free(decoded);
    EXPECT_TRUE(same);

    // keepGoing refuses at once, so drawing must stop and report kCancelled rather than return a
    // picture.
    options.keepGoing = [] { return false; };
    Result<std::unique_ptr<MachineGeometrySource>> source = OpenMachineGeometry(scratch_.Path("machines/Mill.mcfg"));
    ASSERT_TRUE(source);
    EXPECT_EQ(DrawMachinePicture(**source, options).Kind(), FailureKind::kCancelled);
}

} // namespace
