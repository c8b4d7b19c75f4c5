#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"

// The longest definition text an export writes. Real machine definitions are
// a few kilobytes to a few megabytes of text; a document whose styled layout
// would be longer is refused before its text is made (a deep document can
// otherwise turn 100 KB into hundreds of megabytes of indentation).
inline constexpr std::size_t kMaxDefinitionTextBytes = std::size_t{64} << 20;

// The machine's definition text: the whole document in JsonCpp's styled
// layout, comments kept, exactly as Json::StyledWriter writes it. The text is
// read back and compared with `document` (values, member names and order, and
// comments up to white space); the export never delivers a text that reads
// back as another machine.
//
// A comment after a value on its line that ends in blanks loses them first:
// the styled layout takes a trailing blank for indentation and would write
// the next token into the comment.
//
// Fails (kInvalidMachine, with the reason) when a member name holds a zero
// character or a text is not UTF-8 (neither survives the styled layout), when
// an upper bound of the text's length passes kMaxDefinitionTextBytes, or when
// the text does not read back as `document`.
Result<std::string> WriteDefinitionText(Json::Value& document);

// The read-back rule of WriteDefinitionText on its own: fails (kInvalidMachine,
// saying where) unless `text` reads back as `document`. WriteDefinitionText
// applies it to the text it wrote.
Status ConfirmDefinitionText(const Json::Value& document, std::string_view text);
