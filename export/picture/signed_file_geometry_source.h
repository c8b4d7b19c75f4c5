#pragma once

#include <cryptopp/rsa.h>

#include <string>
#include <vector>

#include "picture/machine_geometry_source.h"

// The geometry inside a signed file: a bundle's machine payload (its
// ".TorlaSim" entry), an installed machine's ".TorlaSim" file, or a
// ".TorlaSimCfg" file (which holds no geometry). The file is read from disk
// in pieces on every Read, each container's signature computed on the way and
// checked at its end, and each archive decompressed entry by entry within
// the file's DecompressionAllowance. Only the payload's "config.json" is held
// (at most kMaxJsonFileBytes), for the colours and the unit.
class SignedFileGeometrySource final : public MachineGeometrySource {
public:
    enum class Kind { kBundle, kMachine, kConfiguration };

    SignedFileGeometrySource(std::wstring path, Kind kind, CryptoPP::RSAFunction publicKey);

    Status Read(MachineGeometryReceiver& receiver, const std::function<bool()>& keepGoing) override;
    [[nodiscard]] const std::vector<GeometryReference>& References() const override { return references_; }
    [[nodiscard]] MachineUnit Unit() const override { return unit_; }

private:
    std::wstring path_;
    Kind kind_;
    CryptoPP::RSAFunction publicKey_;
    std::vector<GeometryReference> references_;
    MachineUnit unit_ = MachineUnit::kUnknown;
};
