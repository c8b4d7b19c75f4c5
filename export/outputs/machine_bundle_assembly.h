#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "format/compressed_output.h"
#include "format/file_set.h"
#include "format/place_holding_output.h"
#include "outputs/export_progress.h"
#include "outputs/machine_preparation.h"
#include "outputs/post_file.h"

// Entry names of a machine's payloads: the machine name followed by ".TorlaSim"
// and ".TorlaSimCfg".
std::string MachineEntryName(std::string_view machineName);
std::string ConfigurationEntryName(std::string_view machineName);

// Fails (kInvalidPost) when the post file's name is that of one of the
// machine's payloads as Windows compares names (ignoring case): installed
// beside them, or unpacked from a bundle, it would take a payload's place.
Status CheckPostName(std::string_view postName, std::string_view machineName);

// Makes a bundle file into `bundle` as the machine is read: the signed archive
// of the machine payload, the configuration payload and the post file, if
// any. The bytes are exactly those of the bundle archived from the finished
// payloads (as PrepareMachineExport makes them), for any number of `workers`
// (0: one per processor for the payload, half as many for the bundle around
// it), but nothing is held whole and nothing is read twice:
//  - the machine payload is archived and signed as its geometry files are
//    read, and the bundle's own archive compresses the payload as it comes;
//  - only the bundle's blocks that hold the payload's signature (known once
//    the payload is complete) wait for it, while what the archive makes after
//    them waits in `spill` and follows them into `bundle` at the end;
//  - the bundle's header and signature go last, with Overwrite, into room left
//    at its start.
// Memory stays at about two megabytes per compression worker, and a few more
// for the blocks that wait, whatever the size of the machine (its documents
// and the post file aside, which are read whole).
// Progress: kCompressingMachine by the geometry's bytes, then
// kCompressingBundle for what follows the machine payload.
//
// Fails when the post's name is one of the payloads' names (kInvalidPost), a
// geometry file found can no longer be read (kUnreadableFile), the key cannot
// be loaded or signing fails (kSigning), an archive would not fit its 32-bit
// lengths (kTooLarge), `progress` cancels (kCancelled), or as `bundle` or
// `spill` throw (for a file: kSystem). `bundle` then holds a part of a bundle.
Status StreamMachineBundle(const MachineContents& machine, std::string_view machineName,
                           const std::optional<PostFile>& post, CompressedOutput& bundle, SpillStore& spill,
                           const ExportProgress& progress = {}, unsigned workers = 0);

// The same, in memory.
Result<Bytes> AssembleMachineBundle(const MachineContents& machine, std::string_view machineName,
                                    const std::optional<PostFile>& post, const ExportProgress& progress = {},
                                    unsigned workers = 0);
