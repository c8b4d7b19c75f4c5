#pragma once

#include <memory>
#include <string>

#include "common/status.h"
#include "picture/machine_geometry_source.h"

// The source for a path: a ".TorlaSimBundle", ".TorlaSim" or ".TorlaSimCfg"
// file (any case) is read as a signed file, anything else as a machine
// document. Fails as ReadMachineGeometryList does for a document, and when
// this build's public key cannot be loaded (kSigning).
Result<std::unique_ptr<MachineGeometrySource>> OpenMachineGeometry(const std::wstring& path);
