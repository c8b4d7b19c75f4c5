#pragma once

#include <string>
#include <vector>

#include "machine/machine_geometry_list.h"
#include "picture/machine_geometry_source.h"

// The geometry of a machine document on disk: the files its export would store.
class DocumentGeometrySource final : public MachineGeometrySource {
public:
    explicit DocumentGeometrySource(MachineGeometryList list);

    Status Read(MachineGeometryReceiver& receiver, const std::function<bool()>& keepGoing) override;
    [[nodiscard]] const std::vector<GeometryReference>& References() const override { return references_; }
    [[nodiscard]] MachineUnit Unit() const override { return list_.unit; }

private:
    MachineGeometryList list_;
    std::vector<GeometryReference> references_;
};
