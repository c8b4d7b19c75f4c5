// The writer and the readers live apart (ArchiveFileSet and SignPayload write;
// the container parser, the archive stream and the inspection read): any file
// set the writer writes, the readers read back exactly, verified. The same set
// streamed through ArchiveWriter in odd pieces, its first entry's head filled
// in at its end, gives the same bytes.
//
// Input: entries separated by a zero byte, each "name" or "name=data"; a name
// given twice keeps its last data, as in a FileSet.
#include <cryptopp/osrng.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "format/archive_reader.h"
#include "format/archive_writer.h"
#include "format/chunked_output_sink.h"
#include "format/place_holding_output.h"
#include "format/signed_container.h"
#include "format/signed_container_reader.h"
#include "format/signed_file_inspection.h"
#include "format/signing_key.h"
#include "tests/fuzz/fuzz_expectation.h"

namespace {

FileSet FileSetOf(std::string_view input)
{
    FileSet files;
    while (!input.empty()) {
        const std::string_view item = input.substr(0, input.find('\0'));
        input.remove_prefix(std::min(input.size(), item.size() + 1));
        const size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        const std::string_view bytes = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        files[std::string(name)] = Bytes(bytes.begin(), bytes.end());
    }
    return files;
}

class Collector final : public ArchiveEntryReceiver {
public:
    bool BeginEntry(const std::string& name, std::uint64_t length, std::string&) override
    {
        current = &read[name];
        current->reserve(static_cast<std::size_t>(length));
        return true;
    }
    bool EntryBytes(std::span<const std::uint8_t> bytes, std::string&) override
    {
        current->insert(current->end(), bytes.begin(), bytes.end());
        return true;
    }
    bool EndEntry(std::string&) override { return true; }

    FileSet read;
    Bytes* current = nullptr;
};

// The archive written entry by entry in pieces of `piece` bytes, the first
// entry's first few bytes given only after the rest of it.
Bytes Streamed(const FileSet& files, std::size_t piece)
{
    ChunkedOutputSink output;
    ChunkedOutputSink passedOn;
    PlaceHoldingOutput inOrder(output, passedOn);
    {
        ArchiveWriter archive(inOrder, 2);
        bool first = true;
        for (const auto& [name, data] : files) {
            const std::span<const std::uint8_t> bytes(data);
            const std::size_t head = first ? std::min<std::size_t>(bytes.size(), 3) : 0;
            FUZZ_EXPECT(first ? archive.BeginEntryWithHeaderLater(name, head).Ok()
                              : archive.BeginEntry(name, bytes.size()).Ok());
            for (std::size_t offset = head; offset < bytes.size(); offset += piece) {
                FUZZ_EXPECT(archive.Write(bytes.subspan(offset, std::min(piece, bytes.size() - offset))).Ok());
            }
            if (first) {
                FUZZ_EXPECT(archive.EndEntryWithHeader(bytes.first(head)).Ok());
            }
            first = false;
        }
        FUZZ_EXPECT(archive.Finish().Ok());
    }
    FUZZ_EXPECT(inOrder.Complete());
    Bytes archive = output.Take();
    FUZZ_EXPECT(passedOn.Take() == archive);
    return archive;
}

struct Keys {
    CryptoPP::InvertibleRSAFunction signing;
    CryptoPP::RSAFunction verification;
};

const Keys& BuildKeys()
{
    static const Keys keys = [] {
        Keys k;
        FUZZ_EXPECT(LoadSigningKey(k.signing));
        FUZZ_EXPECT(LoadVerificationKey(k.verification));
        return k;
    }();
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Keys& keys = BuildKeys();
    static CryptoPP::AutoSeededRandomPool random;
    const FileSet files = FileSetOf(std::string_view(reinterpret_cast<const char*>(data), size));

    const Result<Bytes> archive = ArchiveFileSet(files);
    FUZZ_EXPECT(archive.Ok());
    std::string error;
    for (const Bytes& written : {*archive, Streamed(files, 1 + size % 7)}) {
        Collector collector;
        DecompressionAllowance allowance = DecompressionAllowance::ForInput(written.size());
        FUZZ_EXPECT(ReadFileSetArchive(written, collector, allowance, error));
        FUZZ_EXPECT(collector.read == files);
    }

    // Signing is slow with the build's key: only for every few inputs.
    if (size % 32 == 0) {
        const Result<Bytes> container = SignPayload(keys.signing, random, std::span<const std::uint8_t>(*archive));
        FUZZ_EXPECT(container.Ok());
        const std::optional<SignedContainerView> view = ParseSignedContainer(*container, error);
        FUZZ_EXPECT(view.has_value());
        FUZZ_EXPECT(std::equal(view->data.begin(), view->data.end(), archive->begin(), archive->end()));
        FUZZ_EXPECT(VerifyContainerSignature(keys.verification, *view));
        const InspectionResult result =
            InspectSignedFile(*container, keys.verification, [](int, const std::string&, bool) {});
        FUZZ_EXPECT(result.problems == 0 && result.signatures == 1);
    }
    return 0;
}
