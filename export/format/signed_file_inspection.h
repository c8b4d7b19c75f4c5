#pragma once

#include <cryptopp/rsa.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Signed payloads inside signed payloads are inspected this many containers
// deep (the file, its payloads and theirs); deeper ones are listed only, and
// each counts as a problem: what was not checked cannot pass as verified.
inline constexpr int kMaxInspectionNesting = 3;

struct InspectionResult {
    int problems = 0;   // every line marked as a problem, the unchecked payloads included
    int signatures = 0; // signatures checked, verified or not
    int unchecked = 0;  // signed payloads nested too deep to be opened
};

// One line of the inspection: its indentation depth, its text, and whether it
// reports a problem.
using InspectionLine = std::function<void(int depth, const std::string& text, bool problem)>;

// Checks a signed file down into its payloads: container layout, signature,
// archive and entries, and the signed payloads among the entries (names ending
// in ".TorlaSim" or ".TorlaSimCfg") down to kMaxInspectionNesting. Nested payloads are read as they are
// decompressed, never held whole, so memory stays within a fixed amount beside
// the file itself; all archives together may decompress to no more than the
// file's DecompressionAllowance (or `decompressionLimit` bytes when that is
// not zero). `depth` indents the whole tree.
InspectionResult InspectSignedFile(std::span<const std::uint8_t> file, const CryptoPP::RSAFunction& publicKey,
                                   const InspectionLine& line, int depth = 0, std::uint64_t decompressionLimit = 0);
