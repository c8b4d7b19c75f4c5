#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text_encoding.h"
#include "tests/export/export_test_support.h"
#include "tests/support/scratch_folder.h"

// One component of a test machine and the geometry file its user
// configuration gives it; no file is written when `bytes` is empty.
struct TestPart {
    std::string guid;
    std::string path;  // as the configuration names it, relative to the machine folder
    std::optional<std::string> bytes;
};

// <folder>/Mill.mcfg with one component per part, its user configuration
// <folder>/Mill/config.json assigning each part's path, and the geometry
// files. Returns the document's path.
std::wstring WriteTestMachine(const PortableScratchFolder& scratch, const std::vector<TestPart>& parts,
                              const std::string& folder = "machines");

// An ASCII STL of one triangle, which the check before an export accepts.
inline constexpr char kOneFacetStl[] = "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
                                       "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid part\n";

// A valid binary STL of `facets` triangles of a bumpy surface, about as
// compressible as scanned geometry.
std::string BinaryStl(std::size_t facets);

// A scanned base of 1.2 million facets (about 60 MB) and a small vise.
std::vector<TestPart> LargeScanParts();

// A suite's machine of large geometry, made once for all its tests (writing
// it costs more than most of them), and for each test a scratch folder that is
// the user's APPDATA. `Suite` names the parts: static std::vector<TestPart> Parts().
template <typename Suite>
class OneMachinePerSuiteTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        machines_ = std::make_unique<PortableScratchFolder>();
        machine_ = WideToUtf8(WriteTestMachine(*machines_, Suite::Parts()));
    }
    static void TearDownTestSuite() { machines_.reset(); }

    static inline std::unique_ptr<PortableScratchFolder> machines_;
    static inline std::string machine_;

    PortableScratchFolder scratch_;
    std::wstring roaming_ = scratch_.Path("Roaming");
    ScopedEnvironmentVariable appData_{L"APPDATA", roaming_};
};
