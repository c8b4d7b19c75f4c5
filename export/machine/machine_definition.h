#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "common/status.h"

// What an export writes into the machine's "Header".
struct HeaderSettings {
    // "Vertical", "Horizontal" or "Lathe" set "Orientation"; any other text
    // (the dialog passes "Don't change") leaves it.
    std::wstring_view orientation;
    // nullptr leaves "GUID" alone; a non-empty text is written into it; an
    // empty text receives the header's GUID.
    std::wstring* guid = nullptr;
};

// Makes the machine an export ships out of its document (changed in place)
// and user configuration: the configuration's geometry merged in
// (MergeUserConfiguration), the header set (a missing "Header" is made, as
// null becoming an object once a member is set), and the definition text
// written (WriteDefinitionText). The check before an export applies these
// same rules, so a machine it passes is one the export takes.
//
// Fails (kInvalidMachine) as the merge and the definition text do, when the
// "Header" is not an object, or when an empty `guid` is to receive a "GUID"
// that is not text.
Result<std::string> PrepareDefinitionText(Json::Value& document, const Json::Value& configuration,
                                          const HeaderSettings& header);

// The part of PrepareDefinitionText that follows the merge: the header set and
// the definition text written.
Result<std::string> WriteHeaderAndDefinitionText(Json::Value& document, const HeaderSettings& header);
