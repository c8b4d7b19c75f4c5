#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "machine/machine_geometry_list.h"
#include "machine/stl_facet_stream.h"

// Hears the geometry files of a machine as they are read, one after the other.
class MachineGeometryReceiver {
public:
    virtual ~MachineGeometryReceiver() = default;
    // A file named `path` (as the machine names it) of `size` bytes begins;
    // false passes over its facets.
    virtual bool BeginFile(const std::string& path, std::uint64_t size) = 0;
    virtual void Facets(std::span<const StlFacet> facets) = 0;
    virtual void EndFile() = 0;
};

// The geometry of one machine, read as a stream as often as needed: from a
// machine document on disk, or from a signed file (a bundle or an installed
// machine) whose signatures verify.
class MachineGeometrySource {
public:
    virtual ~MachineGeometrySource() = default;

    // Reads every geometry file once, in order, without holding any of them
    // whole. `keepGoing`, when given, is asked after every piece read; false
    // stops the reading (kCancelled). A signed file's geometry counts only when
    // Read succeeds: its signatures are checked at the end.
    virtual Status Read(MachineGeometryReceiver& receiver, const std::function<bool()>& keepGoing) = 0;

    // The geometry files the machine names, with their colours, and its unit:
    // known after the first Read that succeeded.
    [[nodiscard]] virtual const std::vector<GeometryReference>& References() const = 0;
    [[nodiscard]] virtual MachineUnit Unit() const = 0;
};
