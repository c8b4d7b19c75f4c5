// Any bytes as a file set archive: read whole and in odd pieces, the reader
// accepts or refuses alike, holds no more than its bound, and what it accepts has
// names in strict ascending order and lengths that add up.
#include <cstdint>
#include <span>
#include <string>

#include "format/archive_reader.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

class Recorder final : public ArchiveEntryReceiver {
public:
    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        FUZZ_EXPECT(names.empty() || previous < name);
        FUZZ_EXPECT(expected == 0);
        previous = name;
        names += name + '\n' + std::to_string(length) + '\n';
        expected = length;
        return true;
    }
    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        FUZZ_EXPECT(!bytes.empty() && bytes.size() <= expected);
        expected -= bytes.size();
        // Cheap enough for entries of many megabytes: the pieces' ends, in order.
        sum = (sum * 31 + bytes.front()) * 31 + bytes.back();
        return true;
    }
    bool EndEntry(std::string&) override
    {
        FUZZ_EXPECT(expected == 0);
        return true;
    }

    std::string previous;
    std::string names;
    std::uint64_t expected = 0;
    std::uint64_t sum = 0;
};

constexpr std::uint64_t kFuzzDecompressionLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> archive(data, size);
    Recorder whole;
    // A small allowance keeps each run short; the refusal is the same code at any limit.
    DecompressionAllowance allowance(kFuzzDecompressionLimit);
    FileSetArchiveStream stream(whole, allowance);
    const bool good = stream.Put(archive) && stream.Finish();
    FUZZ_EXPECT(stream.PeakPendingContent() <= kMaxPendingContent);
    FUZZ_EXPECT(good || !stream.Error().empty());
    FUZZ_EXPECT(!good || !stream.Refused());
    FUZZ_EXPECT(stream.EntryCount() <= kMaxEntriesPerFile && allowance.Entries() <= kMaxEntriesPerFile);

    // Pieces whose sizes come from the input itself.
    Recorder pieces;
    DecompressionAllowance pieceAllowance(kFuzzDecompressionLimit);
    FileSetArchiveStream pieceStream(pieces, pieceAllowance);
    bool pieceGood = true;
    for (std::size_t at = 0; at < size && pieceGood;) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[at] % 97);
        pieceGood = pieceStream.Put(archive.subspan(at, piece));
        at += piece;
    }
    pieceGood = pieceGood && pieceStream.Finish();
    // Both refuse or both accept. The reasons may differ: the inflater decodes
    // a larger piece before the records in it are parsed, so a later fault in
    // the gzip stream (or the allowance) can be met first.
    FUZZ_EXPECT(pieceGood == good);
    if (good) {
        FUZZ_EXPECT(pieces.names == whole.names);
        FUZZ_EXPECT(stream.ContentLength() <= allowance.Limit());
    }
    return 0;
}
