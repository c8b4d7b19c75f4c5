#pragma once

#include <string_view>

// Whether a geometry "Path" of a machine document names a file inside the
// machine (below its machine folder or the document's folder). A path that is
// absolute, drive-relative or UNC, climbs with "..", names a stream
// ("name:stream") or a device (NUL, COM1, ...) is never read: a document
// received from someone else must not pull arbitrary files of this user into
// a bundle that is then passed on.
bool IsGeometryPathInsideMachine(std::string_view path);
