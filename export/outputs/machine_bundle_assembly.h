#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "format/compressed_output.h"
#include "format/file_set.h"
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
//  - the payload's header and signature, known once the payload is complete,
//    are a stored block of the bundle's archive whose room is left in
//    `bundle`, while everything after it is compressed and written meanwhile;
//    once it is filled, the bundle's signature reads back what followed it;
//  - the bundle's header and signature go last, with Overwrite, into room left
//    at its start.
// Memory stays at about two megabytes per compression worker, whatever the
// size of the machine (its documents and the post file aside, which are read
// whole).
// Progress: kCompressingMachine by the geometry's bytes, then
// kCompressingBundle for what follows the machine payload.
//
// Fails when the post's name is one of the payloads' names (kInvalidPost), a
// geometry file found can no longer be read (kUnreadableFile), the key cannot
// be loaded or signing fails (kSigning), an archive would not fit its 32-bit
// lengths (kTooLarge), `progress` cancels (kCancelled), or as `bundle`
// throws (for a file: kSystem). `bundle` then holds a part of a bundle.
Status StreamMachineBundle(const MachineContents& machine, std::string_view machineName,
                           const std::optional<PostFile>& post, RereadableOutput& bundle,
                           const ExportProgress& progress = {}, unsigned workers = 0);

// The same, in memory.
Result<Bytes> AssembleMachineBundle(const MachineContents& machine, std::string_view machineName,
                                    const std::optional<PostFile>& post, const ExportProgress& progress = {},
                                    unsigned workers = 0);
