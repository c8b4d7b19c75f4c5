/*
 * Measures STL meshes built in memory, written as binary and as ASCII files, and checks the counts
 * GeometryFileAnalysis reports: facets, joined corners, open and over-shared edges, winding
 * conflicts, shells, reversed normals and degenerate facets. The counts are taken either through
 * AnalyseGeometryFile on a scratch file or by streaming bytes straight into a
 * GeometryFileAnalyzer, whose peak memory is checked against its allowance. Where admesh is
 * installed, its report is compared with the analysis. Separate tests cover FindGeometryProblems,
 * which judges open edges and scale across a whole machine, and the wording of DescribeFinding and
 * GroupedNumber.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/geometry_analysis.h"
#include "machine/geometry_findings.h"
#include "machine/machine_geometry_report.h"
#include "tests/export/export_test_support.h"
#include "tests/export/machine/geometry_test_meshes.h"

namespace {

const std::vector<StlFacet> kCube = BoxFacets({0, 0, 0}, {100, 100, 100});

std::vector<StlFacet> WithoutFirst(std::vector<StlFacet> facets)
{
    // Dropping one triangle of the closed cube leaves its three edges with a single facet each, so
    // 3 open edges, while all 8 corners remain.
    facets.erase(facets.begin());
    return facets;
}

std::vector<StlFacet> OneFlipped(std::vector<StlFacet> facets)
{
    // Facet 3 alone has its winding reversed, so each of its three edges now runs the same way as
    // its neighbour's.
    facets[3] = Flipped({facets[3]})[0];
    return facets;
}

std::vector<StlFacet> WithDegenerateFacet(std::vector<StlFacet> facets)
{
    // Two corners of the added facet are equal, so it has no area. Both distinct corners are
    // already cube corners, so the corner count stays 8.
    facets.push_back(FacetOf({0, 0, 0}, {100, 0, 0}, {100, 0, 0}));
    return facets;
}

std::vector<StlFacet> NormalsReversed(std::vector<StlFacet> facets)
{
    for (StlFacet& facet : facets) {
        // Only the stored normals are negated and the winding is kept. The shell stays correctly
        // oriented, and all 12 normals disagree with it.
        facet.normal = {-facet.normal[0], -facet.normal[1], -facet.normal[2]};
    }
    return facets;
}

// What a mesh should measure; the rest of GeometryFileAnalysis is checked as zero.
struct Expected {
    // The defaults describe the closed 100-unit cube: 12 facets, 8 corners and one closed shell. A
    // case overrides only what it changes.
    std::uint64_t facets = 12;
    std::uint64_t corners = 8;
    std::uint64_t openEdges = 0;
    std::uint64_t windingConflicts = 0;
    std::uint64_t closedShells = 1;
    std::uint64_t insideOutShells = 0;
    std::uint64_t reversedNormals = 0;
    std::uint64_t degenerateFacets = 0;
};

struct MeshCase {
    const char* name;
    std::vector<StlFacet> facets;
    Expected expected;
};

std::vector<MeshCase> MeshCases()
{
    return {
        {"closed cube", kCube, {}},
        {"one facet removed", WithoutFirst(kCube), {.facets = 11, .openEdges = 3, .closedShells = 0}},
        // The flipped facet's three edges each meet a neighbour running the same way.
        {"one facet flipped", OneFlipped(kCube), {.windingConflicts = 3, .closedShells = 0}},
        {"inside out", Flipped(kCube), {.insideOutShells = 1}},
        {"with a degenerate facet", WithDegenerateFacet(kCube), {.facets = 13, .degenerateFacets = 1}},
        {"normals reversed", NormalsReversed(kCube), {.reversedNormals = 12}},
    };
}

class GeometryAnalysisTest : public testing::Test {
protected:
    PortableScratchFolder scratch_;

    GeometryFileAnalysis Analyse(const std::string& name, const std::string& bytes)
    {
        scratch_.Write(name, bytes);
        Result<GeometryFileAnalysis> analysis = AnalyseGeometryFile(scratch_.Path(name));
        EXPECT_TRUE(analysis) << analysis.Reason();
        // A failed analysis is recorded by the EXPECT above. A zeroed result is returned so that
        // the following checks fail rather than read an empty Result.
        return analysis ? *analysis : GeometryFileAnalysis{};
    }

    // Measures the bytes with `analyzer` itself, for what it says of its memory.
    static GeometryFileAnalysis AnalyseWith(GeometryFileAnalyzer& analyzer, const std::string& bytes)
    {
        // The whole file is handed to the stream in one Consume call, after Begin has been given
        // its total size. Facets reach the analyzer through the callback, and the analyzer's
        // result is taken last.
        StlFacetStream stream([&](std::span<const StlFacet> facets) { analyzer.Add(facets); });
        stream.Begin(bytes.size());
        stream.Consume(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        stream.Finish();
        return analyzer.Finish();
    }
};

TEST_F(GeometryAnalysisTest, MeshesMeasureAlikeFromBinaryAndAsciiFiles)
{
    for (const MeshCase& mesh : MeshCases()) {
        for (const bool binary : {true, false}) {
            SCOPED_TRACE(std::string(mesh.name) + (binary ? ", binary" : ", ASCII"));
            const std::string bytes = binary ? BinaryStlOf(mesh.facets) : AsciiStlOf(mesh.facets);
            const GeometryFileAnalysis a = Analyse("mesh.stl", bytes);
            const Expected& e = mesh.expected;
            EXPECT_EQ(a.bytes, bytes.size());
            EXPECT_EQ(a.facets, e.facets);
            EXPECT_TRUE(a.cornersJoined);
            EXPECT_EQ(a.corners, e.corners);
            EXPECT_EQ(a.openEdges, e.openEdges);
            EXPECT_EQ(a.overSharedEdges, 0u);
            EXPECT_EQ(a.windingConflicts, e.windingConflicts);
            EXPECT_EQ(a.shells, 1u);
            EXPECT_EQ(a.closedShells, e.closedShells);
            EXPECT_EQ(a.insideOutShells, e.insideOutShells);
            EXPECT_EQ(a.reversedNormals, e.reversedNormals);
            EXPECT_EQ(a.degenerateFacets, e.degenerateFacets);
            // Every variant lies on the cube's corners (the degenerate facet included), so the
            // bounds are always 0 to 100.
            EXPECT_EQ(a.bounds.min, (std::array<float, 3>{0, 0, 0}));
            EXPECT_EQ(a.bounds.max, (std::array<float, 3>{100, 100, 100}));
        }
    }
}

TEST_F(GeometryAnalysisTest, ShellsAndSharedEdgesAreCountedApart)
{
    std::vector<StlFacet> two = kCube;
    // The second box lies at x 200 to 250 and shares nothing with the cube, so it forms a second
    // closed shell.
    const std::vector<StlFacet> second = BoxFacets({200, 0, 0}, {250, 50, 50});
    two.insert(two.end(), second.begin(), second.end());
    GeometryFileAnalysis a = Analyse("two.stl", BinaryStlOf(two));
    EXPECT_EQ(a.shells, 2u);
    EXPECT_EQ(a.closedShells, 2u);
    EXPECT_EQ(a.insideOutShells, 0u);

    // A third facet on one of the cube's edges: that edge has three facets.
    std::vector<StlFacet> fin = kCube;
    // The fin shares the cube's edge from (0,0,0) to (100,0,0), giving that edge three facets. Its
    // other two edges have no neighbour, which makes 2 open edges.
    fin.push_back(FacetOf({0, 0, 0}, {100, 0, 0}, {50, -50, 0}));
    a = Analyse("fin.stl", BinaryStlOf(fin));
    EXPECT_EQ(a.overSharedEdges, 1u);
    EXPECT_EQ(a.openEdges, 2u);
}

TEST_F(GeometryAnalysisTest, CornersThatCannotBeNumbersMakeDegenerateFacetsNotCrashes)
{
    std::string text = AsciiStlOf(kCube);
    // The 12 characters of "vertex 0 0 0" are replaced once. 1e999 overflows a float and nan is no
    // number, so the facet with that corner must count as degenerate while the facet count stays
    // 12.
    text.replace(text.find("vertex 0 0 0"), 12, "vertex 1e999 nan 0");
    const GeometryFileAnalysis a = Analyse("odd.stl", text);
    EXPECT_EQ(a.facets, 12u);
    EXPECT_GE(a.degenerateFacets, 1u);

    // Text that is not an STL still yields a successful analysis, with zero facets.
    const GeometryFileAnalysis none = Analyse("none.stl", "this is no STL at all");
    EXPECT_EQ(none.facets, 0u);
}

TEST_F(GeometryAnalysisTest, ANumberTooSmallToRepresentIsZeroAsTheCheckReadsIt)
{
    // The check passes such a file; what is measured and drawn must be that same closed cube.
    std::string text = AsciiStlOf(kCube);
    // Every occurrence is replaced. The search resumes at the replacement, which does not contain
    // the pattern. 1e-999 underflows to zero, so each corner still reads as 0,0,0 and the cube
    // stays closed.
    for (std::size_t at = text.find("vertex 0 0 0"); at != std::string::npos; at = text.find("vertex 0 0 0", at)) {
        text.replace(at, 12, "vertex 1e-999 0.0e0 0");
    }
    const GeometryFileAnalysis a = Analyse("tiny.stl", text);
    EXPECT_EQ(a.facets, 12u);
    EXPECT_EQ(a.degenerateFacets, 0u);
    EXPECT_EQ(a.openEdges, 0u);
}

TEST_F(GeometryAnalysisTest, ALooseSetOfTrianglesStopsJoiningWithinTheAllowance)
{
    // Triangles that share no corner: three distinct corners per facet.
    std::vector<StlFacet> loose;
    // Each facet has its own x, so no two facets share a corner: 180,000 corners. Each facet's 3
    // edges are open, which makes 180,000 open edges.
    for (int i = 0; i < 60000; ++i) {
        const float x = static_cast<float>(i);
        loose.push_back(FacetOf({x, 0, 0}, {x, 1, 0}, {x, 0, 1}));
    }
    // A binary STL takes 84 bytes plus 50 per facet: 3,000,084 bytes here. The analyzer's
    // allowance is derived from that size.
    const std::string bytes = BinaryStlOf(loose);
    scratch_.Write("loose.stl", bytes);
    GeometryFileAnalyzer analyzer(bytes.size());
    const GeometryFileAnalysis a = AnalyseWith(analyzer, bytes);
    EXPECT_EQ(a.facets, 60000u);
    EXPECT_LE(analyzer.PeakMemory(), GeometryFileAnalyzer::MemoryAllowance(bytes.size()));
    // The analyzer may stop joining corners to stay within its allowance. The edge count is
    // checked only when joining completed.
    if (a.cornersJoined) {
        EXPECT_EQ(a.openEdges, 180000u);
    }
}

TEST_F(GeometryAnalysisTest, AGridOfSharedCornersStaysWellWithinTheAllowance)
{
    // A finely divided surface whose corners are each shared by up to six facets.
    std::vector<StlFacet> mesh;
    const int n = 60;
    // 60 by 60 cells of two triangles each give 7,200 facets, 61 × 61 corners, and 60 open edges
    // along each of the 4 sides.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const auto x = [&](int k) { return static_cast<float>(k); };
            mesh.push_back(FacetOf({x(i), x(j), 0}, {x(i), x(j + 1), 0}, {x(i + 1), x(j + 1), 0}));
            mesh.push_back(FacetOf({x(i), x(j), 0}, {x(i + 1), x(j + 1), 0}, {x(i + 1), x(j), 0}));
        }
    }
    const std::string bytes = BinaryStlOf(mesh);
    GeometryFileAnalyzer analyzer(bytes.size());
    const GeometryFileAnalysis a = AnalyseWith(analyzer, bytes);
    EXPECT_TRUE(a.cornersJoined);
    EXPECT_EQ(a.corners, 61u * 61u);
    EXPECT_EQ(a.openEdges, 4u * 60u);
    // The bound is one and a half times the file size: 360,084 bytes of file allow 540,126 bytes
    // of memory.
    EXPECT_LE(analyzer.PeakMemory(), bytes.size() + bytes.size() / 2);
}

#ifndef _WIN32
// admesh (Debian's mesh checker, run as a program) reads the same files: its
// count of facets with one disconnected edge, and of facets it had to turn
// round, agree with the open edges, the conflicting winding and the inside-out shell.
std::string FieldOfAdmesh(const std::string& report, const std::string& field)
{
    const std::size_t at = report.find(field);
    if (at == std::string::npos) {
        return "";
    }
    // The value is the first whitespace-separated word after the colon that follows the field's
    // label. A missing label gives an empty string.
    std::istringstream rest(report.substr(report.find(':', at) + 1));
    std::string value;
    rest >> value;
    return value;
}

TEST_F(GeometryAnalysisTest, AdmeshAgreesOnOpenEdgesAndFacetsTurnedRound)
{
    // The test is skipped where admesh cannot be run. Its report is read whole from the pipe and
    // must not be empty.
    if (std::system("admesh --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "admesh is not installed (scripts/install-packages installs it)";
    }
    struct Case {
        const char* name;
        std::vector<StlFacet> facets;
        std::string openFacets;
        std::string reversed;
    };
    const std::vector<Case> cases = {
        {"one facet removed", WithoutFirst(kCube), "3", ""},
        {"one facet flipped", OneFlipped(kCube), "0", "1"},
        {"inside out", Flipped(kCube), "0", "12"},
        {"closed cube", kCube, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryFileAnalysis ours = Analyse("admesh.stl", BinaryStlOf(c.facets));
        const std::string command = "admesh \"" + scratch_.Root().string() + "/admesh.stl\"";
        std::string report;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (const std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) {
                report.append(buffer, n);
            }
            ::pclose(pipe);
        }
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(FieldOfAdmesh(report, "Facets with 1 disconnected edge"), c.openFacets);
        // Every case also requires admesh's count to equal our open-edge count, and not just the
        // listed value.
        EXPECT_EQ(FieldOfAdmesh(report, "Facets with 1 disconnected edge"), std::to_string(ours.openEdges));
        if (!c.reversed.empty()) {
            EXPECT_EQ(FieldOfAdmesh(report, "Facets reversed"), c.reversed);
            // One facet turned round has three edges against its neighbours; a whole shell, none.
            EXPECT_EQ(ours.windingConflicts, c.reversed == "1" ? 3u : 0u);
            EXPECT_EQ(ours.insideOutShells, c.reversed == "12" ? 1u : 0u);
        }
    }
}
#endif

// Each finding names the file and says what it means; scale is judged across the machine.
TEST(GeometryFindingsTest, FindingsNameTheFileAndScaleIsJudgedAcrossTheMachine)
{
    GeometryFileAnalysis millimetrePart;
    millimetrePart.facets = 12;
    millimetrePart.bounds.Add({0, 0, 0});
    millimetrePart.bounds.Add({100, 100, 100});
    GeometryFileAnalysis inchPart = millimetrePart;
    inchPart.bounds = {};
    inchPart.bounds.Add({0, 0, 0});
    // 3.937 across against 100 gives the ratio of about 25.4 that the finding reports.
    inchPart.bounds.Add({3.937f, 3.937f, 3.937f});
    inchPart.openEdges = 1204;

    const std::vector<AnalysedGeometryFile> files = {{"base.stl", millimetrePart}, {"parts\\vise.stl", inchPart}};
    std::vector<std::string> lines;
    for (const GeometryFinding& finding : FindGeometryProblems(files, MachineUnit::kMillimetre)) {
        lines.push_back(DescribeFinding(finding));
    }
    // The open-edge finding comes before the scale finding for the same file.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\"parts\\vise.stl\": 1,204 open edges; the part is not closed, so the simulator can show it "
                        "see-through and cannot check it for collisions");
    EXPECT_NE(lines[1].find("\"parts\\vise.stl\": about 25.4 times smaller than the rest of the machine"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find("inches"), std::string::npos);

    // In an inch machine the same pair reads the other way round: the large part is the odd one.
    const std::vector<GeometryFinding> inch = FindGeometryProblems(files, MachineUnit::kInch);
    ASSERT_EQ(inch.size(), 2u);
    EXPECT_EQ(inch[0].path, "base.stl");
    EXPECT_NE(inch[0].text.find("millimetres"), std::string::npos);

    // Parts of ordinary proportions, closed: nothing to say.
    EXPECT_TRUE(FindGeometryProblems({{"a.stl", millimetrePart}, {"b.stl", millimetrePart}}, MachineUnit::kUnknown)
                    .empty());
}

// A part of the given size across, closed.
AnalysedGeometryFile PartAcross(const char* path, float size)
{
    AnalysedGeometryFile file{path, {}};
    file.analysis.facets = 12;
    file.analysis.bounds.Add({0, 0, 0});
    // The part measures size × size/2 × size/3, so its largest extent is the given size.
    file.analysis.bounds.Add({size, size / 2, size / 3});
    return file;
}

TEST(GeometryFindingsTest, ScaleFindingsTellUnitMistakesFromSmallParts)
{
    const std::vector<AnalysedGeometryFile> mill = {PartAcross("base.stl", 1000), PartAcross("saddle.stl", 600),
                                                    PartAcross("head.stl", 400)};
    struct Case {
        const char* name;
        AnalysedGeometryFile part;
        MachineUnit unit;
        std::string expected; // the start of the part's finding; empty: none
    };
    const std::vector<Case> cases = {
        {"a vise drawn in inches", PartAcross("vise.stl", 4), MachineUnit::kMillimetre,
         "about 25.4 times smaller than the rest of the machine (4.0 against 600 across); it is probably drawn in "
         "inches"},
        {"a table drawn in metres", PartAcross("table.stl", 0.9f), MachineUnit::kUnknown,
         "about 1000 times smaller"},
        {"a small spindle nose", PartAcross("nose.stl", 50), MachineUnit::kMillimetre, ""},
        {"a vise in an inch machine", PartAcross("vise.stl", 4), MachineUnit::kInch, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AnalysedGeometryFile> files = mill;
        files.push_back(c.part);
        const std::vector<GeometryFinding> findings = FindGeometryProblems(files, c.unit);
        if (c.expected.empty()) {
            // gtest builds the message only when the expectation fails, so front() is reached only
            // when a finding exists.
            EXPECT_TRUE(findings.empty()) << DescribeFinding(findings.front());
        } else {
            ASSERT_EQ(findings.size(), 1u);
            EXPECT_EQ(findings[0].path, c.part.path);
            EXPECT_EQ(findings[0].text.rfind(c.expected, 0), 0u) << findings[0].text;
        }
    }
    // A whole machine a few units across in millimetres, and one larger than any machine tool.
    EXPECT_EQ(DescribeFinding(FindGeometryProblems({PartAcross("a.stl", 30), PartAcross("b.stl", 20)},
                                                   MachineUnit::kMillimetre)
                                  .back()),
              "the whole machine is only 30.0 mm across; its geometry is probably drawn in inches or metres");
    const std::vector<GeometryFinding> huge =
        FindGeometryProblems({PartAcross("hall.stl", 80000)}, MachineUnit::kMillimetre);
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].text, "80000 mm across; no machine tool is that large, so its unit or scale is probably wrong");
}

TEST(GeometryFindingsTest, NumbersAreGroupedByThousands)
{
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    // Digits are grouped in threes from the right: 1204 becomes "1,204".
    EXPECT_EQ(GroupedNumber(1204), "1,204");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
}

} // namespace
