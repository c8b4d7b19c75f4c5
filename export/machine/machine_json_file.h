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

// A machine document and the user configuration of its machine folder, as
// the export reads them.
struct MachineDocuments {
    Json::Value document;
    Json::Value configuration;
};

// Reads the document at `documentPath` and "config.json" of its machine
// folder `machineFolder` (ending with a separator), or says why the export
// cannot use them: kJsonSyntax, kMissingConfiguration for a user
// configuration that cannot be read, kUnreadableFile otherwise.
Result<MachineDocuments> ReadMachineDocuments(const std::wstring& documentPath, const std::wstring& machineFolder);
