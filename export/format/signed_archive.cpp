/*
 * Signs the archive while it is written: ArchiveWriter writes through SigningOutput, which feeds
 * the signer and a ChunkedOutputSink. After Finish, the first header-size bytes of what the sink
 * gives back are overwritten with the signer's header. Any exception becomes a failure status.
 */
#include "format/signed_archive.h"

#include <algorithm>

#include "format/chunked_output_sink.h"
#include "format/compressed_output.h"
#include "format/signed_container.h"

Result<Bytes> ArchiveAndSign(const ArchiveEntries& entries, const CryptoPP::InvertibleRSAFunction& key,
                             CryptoPP::RandomNumberGenerator& random, unsigned workers)
{
    try {
        ContainerSigner signer(key, random);
        ChunkedOutputSink sink;
        SigningOutput signing(signer, sink);
        Result<std::uint64_t> archived = [&]() -> Result<std::uint64_t> {
            // The writer lives only inside this lambda, so it is gone before the header is taken.
            ArchiveWriter archive(signing, workers);
            if (Status written = entries(archive); !written) {
                return written;
            }
            return archive.Finish();
        }();
        if (!archived) {
            return archived.Status();
        }
        const Result<Bytes> header = signer.Header();
        if (!header) {
            return header.Status();
        }
        // The header is copied over the first header->size() bytes of the container.
        Bytes container = sink.Take(header->size());
        std::copy(header->begin(), header->end(), container.begin());
        return container;
    } catch (...) {
        return StatusOfCurrentException("signing the archive");
    }
}
