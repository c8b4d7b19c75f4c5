#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"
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

// The bytes of a bundle file: the signed archive of the machine payload, the
// configuration payload and the post file, if any. Fails when the post's name
// is one of the payloads' names (kInvalidPost), the key cannot be loaded or
// signing fails (kSigning), the archive would not fit its 32-bit lengths
// (kTooLarge) or `progress` cancels (kCancelled). Consumes the payloads so
// that they are not held twice.
Result<Bytes> AssembleMachineBundle(PreparedMachine&& machine, std::string_view machineName,
                                          std::optional<PostFile> post, const ExportProgress& progress = {});
