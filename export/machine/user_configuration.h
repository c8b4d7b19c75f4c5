#pragma once

#include <json/value.h>

#include <cstddef>

#include "common/status.h"

// How much work a merge did to find the components it assigns geometry to.
struct MergeWork {
    std::size_t definitionWalks = 0; // walks of the whole definition
    std::size_t walkedNodes = 0;     // values visited by those walks
};

// Gives the components of the document's "MachineDefinition" the geometry that
// the user configuration (already read and parsed) assigns to them by GUID:
// each model of "UserConfiguration"."Models" replaces the "Geometry" of the
// first component with its GUID. The document changes in memory only.
//
// Fails when the document has no "MachineDefinition" object, a model's
// geometry would nest the document deeper than the reader accepts
// (kMaxJsonNesting), or assigned geometry holding components that share GUIDs
// with others makes finding components again cost more than a fixed multiple
// of the documents' size. A configuration without models (no object root, no
// "UserConfiguration" object, no "Models" array) changes nothing; models that
// are not objects, or whose "GUID" is empty, not text or unknown, are passed
// over. `work`, when given, receives what the merge walked.
Status MergeUserConfiguration(Json::Value& document, const Json::Value& configuration, MergeWork* work = nullptr);
