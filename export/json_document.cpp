/*
 * Helpers around jsoncpp: they parse bytes, write styled text, read members and scalar text, and
 * measure a document's depth and size by walking it.
 */
#include "json_document.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "json_walk.h"

std::optional<Json::Value> ParseJsonDocument(std::span<const std::uint8_t> bytes)
{
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    const char* end = begin + bytes.size();
    // Parsing stops at the first NUL byte; anything after it is ignored.
    end = std::find(begin, end, '\0');
    try {
        Json::Reader reader;
        Json::Value document;
        if (!reader.parse(begin, end, document, true)) {
            return std::nullopt;
        }
        return document;
    } catch (const std::exception&) {
        // The reader throws when the nesting passes its stack limit.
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
    // Null reads as empty text; objects and arrays have no text.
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
    // Checked first because the non-const operator[] would insert a missing member as null.
    if (FindMember(std::as_const(value), name) == nullptr) {
        return nullptr;
    }
    return &value[Json::String(name)];
}

int JsonNestingDepth(const Json::Value& value)
{
    int deepest = 0;
    WalkPreOrder(value, [&](const Json::Value&, int level) {
        // The result is the largest level WalkPreOrder reports, or 0 when none is higher.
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
        // Control characters become '?', while bytes at 0x80 and above pass unchanged. A
        // 100-character text shows its first 80 and ends with ...".
        quoted += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return quoted + (text.size() > kShown ? "...\"" : "\"");
}
