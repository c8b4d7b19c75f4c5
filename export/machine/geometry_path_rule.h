#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name under which the export stores the geometry file that a "Path" of a
// machine document names, when it names a file inside the machine (below its
// machine folder or the document's folder): the path with its "." parts left
// out (".\parts\a.stl" is "parts\a.stl"), separators as written. Empty for a
// path that is absolute, drive-relative or UNC, climbs with "..", names a
// stream ("name:stream") or a device (NUL, COM1, ...): such a file is never
// read, since a document received from someone else must not pull arbitrary
// files of this user into a bundle that is then passed on.
std::optional<std::string> GeometryEntryName(std::string_view path);

// Whether GeometryEntryName gives the path a name.
bool IsGeometryPathInsideMachine(std::string_view path);
