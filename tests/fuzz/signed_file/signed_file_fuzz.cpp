// Any bytes as a received signed file, as `inspect` and `unpack` read it: the
// container parser and the inspection of nested payloads never fail on
// memory, and agree on what a container is.
#include <cstdint>
#include <span>
#include <string>

#include "format/signed_container_reader.h"
#include "format/signed_file_inspection.h"
#include "format/signing_key.h"
#include "tests/fuzz/fuzz_expectation.h"

constexpr std::uint64_t kFuzzDecompressionLimit = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CryptoPP::RSAFunction publicKey = [] {
        CryptoPP::RSAFunction key;
        FUZZ_EXPECT(LoadVerificationKey(key));
        return key;
    }();
    const std::span<const std::uint8_t> file(data, size);
    std::string error;
    const std::optional<SignedContainerView> container = ParseSignedContainer(file, error);
    FUZZ_EXPECT(container.has_value() == error.empty());
    if (container) {
        FUZZ_EXPECT(12 + container->signature.size() + container->data.size() == size);
    }

    int lines = 0;
    int problemLines = 0;
    int uncheckedLines = 0;
    bool sawContainerProblem = false;
    // A small allowance keeps each run short; the refusal is the same code at any limit.
    const InspectionResult result = InspectSignedFile(
        file, publicKey,
        [&](int depth, const std::string& text, bool problem) {
            ++lines;
            FUZZ_EXPECT(depth >= 0 && depth <= 2 * kMaxInspectionNesting);
            problemLines += problem ? 1 : 0;
            uncheckedLines += problem && text.starts_with("NOT CHECKED") ? 1 : 0;
            if (problem && depth == 0 && text.starts_with("malformed signed container")) {
                sawContainerProblem = true;
            }
        },
        0, kFuzzDecompressionLimit);
    FUZZ_EXPECT(lines > 0);
    FUZZ_EXPECT(result.signatures <= lines);
    // What was not checked is said, and counted among the problems.
    FUZZ_EXPECT(result.problems == problemLines);
    FUZZ_EXPECT(result.unchecked == uncheckedLines && result.unchecked <= result.problems);
    // The inspection refuses the outer container exactly when the parser does.
    FUZZ_EXPECT(sawContainerProblem == !container.has_value());
    return 0;
}
