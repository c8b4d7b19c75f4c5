#pragma once

#include <string_view>

#include "common/status.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

#include "files/whole_file.h"
#include "machine/json_document.h"

// A machine document or user configuration, read and parsed as the export
// reads it (ParseJsonDocument), or why it could not be.
struct JsonFileRead {
    std::optional<Json::Value> value;
    FileReadResult read;    // how reading ended; Ok without a value means "not JSON"
    JsonSyntaxError syntax; // when the text is not JSON
    std::string why;        // without a value: the system's text, the result's meaning, or DescribeJsonSyntaxError
};

// Reads the file once, in pieces; a file larger than `largest` bytes is not
// read (kWholeFileTooLarge).
JsonFileRead ReadJsonFile(const std::wstring& path, std::uint64_t largest);

// "not valid JSON at line 3, column 7: Missing '}' or object member name", or
// without a place when the reader gave none.
std::string DescribeJsonSyntaxError(const JsonSyntaxError& error);

// The machine document or its user configuration (`isConfiguration`), or why
// the export cannot use it: kJsonSyntax, kMissingConfiguration for a user
// configuration that cannot be read, kUnreadableFile otherwise. `what` names
// the file in the reason ("the machine document").
Result<Json::Value> ReadMachineDocumentJson(const std::wstring& path, std::string_view what, bool isConfiguration);
