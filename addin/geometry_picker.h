#pragma once

#include <string>

#include "common/status.h"

// What the geometry channel needs of the picker that answers its requests.
class GeometryPicker {
public:
    virtual ~GeometryPicker() = default;

    // Called on the channel's thread; returns when the user has finished, with
    // the STL path list (empty when the user cancelled). A failure when the
    // picker cannot serve the request at all (it has no window, it was stopped
    // or closed before the user answered): that is no answer of the user's,
    // and the editor then offers its own file dialog instead.
    virtual Result<std::wstring> RequestStlPaths() = 0;

    // The folder (with its final separator) into which generated files go.
    virtual void SetOutputDirectory(const std::wstring& directory) = 0;

    // Ends an open request unanswered and makes every later request fail at
    // once, so the channel can stop while the picker is shown.
    virtual void Shutdown() = 0;
};
