#include "picture/document_geometry_source.h"

#include <optional>
#include <utility>

#include "files/whole_file.h"
#include "machine/geometry_analysis.h"

DocumentGeometrySource::DocumentGeometrySource(MachineGeometryList list) : list_(std::move(list))
{
    for (const MachineGeometryFile& file : list_.files) {
        references_.push_back(file.reference);
    }
}

Status DocumentGeometrySource::Read(MachineGeometryReceiver& receiver, const std::function<bool()>& keepGoing)
{
    for (const MachineGeometryFile& file : list_.files) {
        if (file.file.empty()) {
            continue; // the check names the files that are missing
        }
        bool wanted = false;
        bool stopped = false;
        std::optional<StlFacetStream> stream;
        const FileReadResult read = ReadFileInPieces(
            file.file,
            [&](std::uint64_t size) {
                // The export stores no larger file, so the machine will not show it either.
                wanted = size <= kLargestGeometryFile && receiver.BeginFile(file.reference.path, size);
                if (wanted) {
                    stream.emplace([&](std::span<const StlFacet> facets) { receiver.Facets(facets); });
                    stream->Begin(size);
                }
                return wanted;
            },
            [&](std::span<const std::uint8_t> piece) {
                stream->Consume(piece);
                stopped = keepGoing && !keepGoing();
                return !stopped;
            });
        if (stopped) {
            return Status::Failure(FailureKind::kCancelled, "the picture was stopped");
        }
        if (wanted) {
            // A file that could not be read to its end gives what was read of it.
            if (read == kWholeFileRead) {
                stream->Finish();
            }
            receiver.EndFile();
        }
    }
    return {};
}
