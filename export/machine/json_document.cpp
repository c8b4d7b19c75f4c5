/*
 * Reads machine JSON with JsonCpp's Reader and provides small helpers over the parsed tree: member
 * lookup, the text of a value, nesting depth, value count and quoting for messages. When parsing
 * fails, ParseJsonDocument fills a JsonSyntaxError, and PlaceOfOffset turns the reader's byte
 * offset into a line and a column. The depth and the count use WalkPreOrder, so no tree is
 * recursed, however deep it is.
 */
#include "machine/json_document.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "machine/json_walk.h"

namespace {

// Line and column (from 1) of `offset` in the text: "\r\n", "\r" and "\n" end
// lines, and a column counts characters, not the bytes of their UTF-8 form.
void PlaceOfOffset(std::string_view text, std::size_t offset, JsonSyntaxError& error)
{
    error.line = 1;
    error.column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++error.line;
            error.column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++error.column;
        }
    }
}

} // namespace

std::optional<Json::Value> ParseJsonDocument(std::span<const std::uint8_t> bytes, JsonSyntaxError* error)
{
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    const char* end = begin + bytes.size();
    // Bytes after the first zero byte are never parsed, and error offsets are measured within the
    // shortened text.
    end = std::find(begin, end, '\0');
    try {
        Json::Reader reader;
        Json::Value document;
        // The last argument keeps comments with their values, so WriteStyledDocument writes them
        // back out.
        if (!reader.parse(begin, end, document, true)) {
            if (error != nullptr) {
                const std::vector<Json::Reader::StructuredError> errors = reader.getStructuredErrors();
                *error = JsonSyntaxError();
                if (!errors.empty()) {
                    error->message = errors.front().message;
                    PlaceOfOffset(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                                  static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, errors.front().offset_start)),
                                  *error);
                }
            }
            return std::nullopt;
        }
        return document;
    } catch (const std::exception&) {
        // The reader throws when the nesting passes its stack limit.
        if (error != nullptr) {
            *error = JsonSyntaxError{0, 0, "it nests deeper than the reader allows"};
        }
        return std::nullopt;
    }
}

std::string WriteStyledDocument(const Json::Value& document)
{
    Json::StyledWriter writer;
    return writer.write(document);
}

std::optional<std::string> JsonText(const Json::Value& value)
{
    if (value.isObject() || value.isArray()) {
        return std::nullopt;
    }
    if (value.isNull()) {
        return std::string();
    }
    return value.asString();
}

const Json::Value* FindMember(const Json::Value& value, std::string_view name)
{
    return value.isObject() ? value.find(name.data(), name.data() + name.size()) : nullptr;
}

Json::Value* FindMember(Json::Value& value, std::string_view name)
{
    // The member is looked up first because operator[] on a non-const value would add a null
    // member when the name is missing.
    if (FindMember(std::as_const(value), name) == nullptr) {
        return nullptr;
    }
    return &value[Json::String(name)];
}

int JsonNestingDepth(const Json::Value& value)
{
    int deepest = 0;
    WalkPreOrder(value, [&](const Json::Value&, int level) {
        deepest = std::max(deepest, level);
        return true;
    });
    return deepest;
}

std::size_t JsonValueCount(const Json::Value& value)
{
    std::size_t count = 0;
    WalkPreOrder(value, [&](const Json::Value&, int) {
        ++count;
        return true;
    });
    return count;
}

std::string QuoteForMessage(std::string_view text)
{
    constexpr std::size_t kShown = 80;
    std::string quoted = "\"";
    for (const char c : text.substr(0, kShown)) {
        quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return quoted + (text.size() > kShown ? "...\"" : "\"");
}
