#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The deepest nesting JsonCpp's Reader accepts: the root is at level 1 and no
// value may lie below level 1000. Every document the export holds stays within
// it, so that it reads back, and so that the library's own recursive copy,
// destruction, comparison and writing of a tree stay within the stack.
inline constexpr int kMaxJsonNesting = 1000;

// The longest machine document or user configuration the export parses. Real
// ones are kilobytes; parsing multiplies a text's size in memory several times.
inline constexpr std::size_t kMaxJsonFileBytes = std::size_t{64} << 20;

// Where and why a text is not valid JSON.
struct JsonSyntaxError {
    std::size_t line = 0;   // from 1; 0 when the reader gave no place
    std::size_t column = 0; // from 1, in characters
    std::string message;    // the reader's words, for example "Missing '}' or object member name"
};

// Parses a machine document or user configuration the way the simulator's own
// files are read: JsonCpp's Reader with its default features, comments kept
// with the values, and the text ending at the first zero byte. Empty when the
// text is not valid JSON (or nests deeper than the reader allows); `error`,
// when given, then says where and why.
std::optional<Json::Value> ParseJsonDocument(std::span<const std::uint8_t> bytes, JsonSyntaxError* error = nullptr);

// The document in JsonCpp's styled layout, with its comments.
std::string WriteStyledDocument(const Json::Value& document);

// A value "as text": a string as it is, null as "", a number or bool in
// JsonCpp's text form. Empty for an object or an array, which have no text.
std::optional<std::string> JsonText(const Json::Value& value);

// The member `name` of an object; nullptr when `value` is not an object or has no such member.
const Json::Value* FindMember(const Json::Value& value, std::string_view name);
Json::Value* FindMember(Json::Value& value, std::string_view name);

// The level of the deepest value in `value`, taking `value` as level 1.
int JsonNestingDepth(const Json::Value& value);

// The number of values in `value`, `value` included.
std::size_t JsonValueCount(const Json::Value& value);

// A text taken from a document, fit for a one-line message: in quotation
// marks, control characters shown as '?', cut after 80 bytes.
std::string QuoteForMessage(std::string_view text);
