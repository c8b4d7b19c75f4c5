/*
 * Turns a machine document into its styled JSON text and refuses any text that would not read back
 * as the same machine. WriteDefinitionText first makes one pre-order walk over the document. This
 * walk trims trailing blanks from same-line comments, which changes the document. It also records
 * the first member name holding a zero character and the first text that is not UTF-8. At the same
 * time it adds up an upper bound of the styled length, stopping once the bound passes the limit.
 * Only then is the text written and handed to ConfirmDefinitionText, which parses it and compares
 * it with FirstDifference. DescribeLocation names the offending value in each message.
 */
#include "machine/definition_text.h"

#include <json/writer.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/json_document.h"
#include "machine/json_walk.h"

namespace {

// These are the three places JsonCpp keeps a comment on a value; both the length bound and the
// comparison check each of them.
constexpr Json::CommentPlacement kPlacements[] = {Json::commentBefore, Json::commentAfterOnSameLine,
                                                   Json::commentAfter};

// The styled layout indents by three blanks per level.
constexpr std::size_t kIndentPerLevel = 3;

// Where `target` lies in `root`, as the names and indices that lead to it
// ("MachineDefinition/Base/Geometry/0"); "the document" for the root.
std::string DescribeLocation(const Json::Value& root, const Json::Value* target)
{
    struct Frame {
        Json::Value::const_iterator next;
        Json::Value::const_iterator end;
        std::string step; // how the parent reached this value
    };
    if (&root == target) {
        return "the document";
    }
    std::vector<Frame> frames;
    // Only a container has children to search; a scalar root that is not the target falls through
    // to the final return.
    if (root.isObject() || root.isArray()) {
        frames.push_back(Frame{root.begin(), root.end(), {}});
    }
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            frames.pop_back();
            continue;
        }
        // The frame moves on before any child frame is pushed, so that when the child's frame is
        // popped the walk resumes at the next sibling.
        const Json::Value::const_iterator current = top.next++;
        // A member is named by its key and an element by its index. For example,
        // root["MachineDefinition"]["Base"] yields the steps "MachineDefinition" and "Base".
        const std::string step = current.key().isString() ? current.name() : std::to_string(current.index());
        if (&*current == target) {
            std::string path;
            // Frame 0 belongs to the root and has no step, so the path starts at frame 1. For the
            // example above, this gives "MachineDefinition/" + "Base".
            for (size_t i = 1; i < frames.size(); ++i) {
                path += frames[i].step + "/";
            }
            return QuoteForMessage(path + step);
        }
        // Empty containers cannot hold the target and get no frame.
        if ((current->isObject() || current->isArray()) && !current->empty()) {
            frames.push_back(Frame{current->begin(), current->end(), step});
        }
    }
    // This is reached only when the target does not lie within the root.
    return "the document";
}

bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0, a second byte of at least 0xA0 rules out overlong forms, so
            // "\xE0\x80\x80" is refused.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After 0xF0, a second byte of at least 0x90 rules out overlong forms. After 0xF4, a
            // second byte of at most 0x8F keeps code points at or below U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is refused.
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has a narrowed range; every later byte just needs the 10xxxxxx
            // pattern.
            if (k == 1 ? (byte < low || byte > high) : (byte & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// At least the length of a text as the styled layout quotes it: control
// characters and non-ASCII characters become \uXXXX escapes (a character
// above U+FFFF two of them).
std::size_t QuotedLengthBound(std::string_view text)
{
    // The starting 2 counts the two quotes.
    std::size_t length = 2;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each non-ASCII byte is counted as a whole escape. A two-byte character therefore counts
        // 12 against the 6 its escape needs, and a four-byte character counts 24 against the 12
        // for two escapes, so the result stays an upper bound.
        length += byte >= 0x80 || byte < 0x20 ? 6 : (c == '"' || c == '\\') ? 2 : 1;
    }
    return length;
}

std::size_t ScalarLengthBound(const Json::Value& value)
{
    if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        // The text is taken by its byte range, so zero bytes inside it are counted too.
        return QuotedLengthBound(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    // "-9223372036854775808", a double's 17 significant digits with sign,
    // point and exponent, "false", "null".
    return 32;
}

// What a value adds to the styled text, at most: its own line (line break,
// indentation, the member name and " : " or nothing for an element), its text
// or brackets with the closing line, a comma, and its comments, each of whose
// lines may be indented.
std::size_t LengthBound(const Json::Value& value, int level, std::size_t nameBound)
{
    const std::size_t indent = kIndentPerLevel * static_cast<std::size_t>(level);
    // This covers the line break, the indentation, the name, " : " and a comma.
    std::size_t length = 1 + indent + nameBound + 3 + 1;
    if (value.isObject() || value.isArray()) {
        // A container adds its two brackets, and its closing bracket sits on its own indented
        // line.
        length += 4 + 1 + indent + 1;
    } else {
        length += ScalarLengthBound(value);
    }
    for (const Json::CommentPlacement placement : kPlacements) {
        if (value.hasComment(placement)) {
            const std::string comment = value.getComment(placement);
            // Each comment adds its own line, and every line break inside it may start another
            // indented line.
            length += 3 + indent + comment.size() +
                      static_cast<std::size_t>(std::count(comment.begin(), comment.end(), '\n')) * indent;
        }
    }
    return length;
}

bool SameIgnoringWhiteSpace(std::string_view a, std::string_view b)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t i = 0, k = 0;
    for (;;) {
        while (i < a.size() && isBlank(a[i])) {
            ++i;
        }
        while (k < b.size() && isBlank(b[k])) {
            ++k;
        }
        // Blanks are skipped on both sides before comparing, so blanks anywhere are ignored and
        // "//a" equals "// a\n". The texts match only when both run out together.
        if (i == a.size() || k == b.size()) {
            return i == a.size() && k == b.size();
        }
        if (a[i++] != b[k++]) {
            return false;
        }
    }
}

bool SameNode(const Json::Value& a, const Json::Value& b)
{
    // size() is 0 for scalars, so this compares member or element counts only for containers.
    if (a.type() != b.type() || a.size() != b.size()) {
        return false;
    }
    // A container's contents are compared child by child in FirstDifference, so here only its
    // type, size and comments are checked.
    if (!a.isObject() && !a.isArray() && !(a == b)) {
        return false;
    }
    // Presence is compared first, so an absent comment never matches a comment that is present but
    // blank.
    return std::all_of(std::begin(kPlacements), std::end(kPlacements), [&](Json::CommentPlacement placement) {
        return a.hasComment(placement) == b.hasComment(placement) &&
               SameIgnoringWhiteSpace(a.getComment(placement), b.getComment(placement));
    });
}

// The first value of `a` that differs from its place in `b` (type, scalar,
// member names, number of members or elements, comments); nullptr when equal.
const Json::Value* FirstDifference(const Json::Value& a, const Json::Value& b)
{
    struct Frame {
        Json::Value::const_iterator nextA, endA, nextB;
    };
    if (!SameNode(a, b)) {
        return &a;
    }
    std::vector<Frame> frames;
    if ((a.isObject() || a.isArray()) && !a.empty()) {
        frames.push_back(Frame{a.begin(), a.end(), b.begin()});
    }
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.nextA == top.endA) {
            frames.pop_back();
            continue;
        }
        const Json::Value::const_iterator childA = top.nextA++;
        // The iterator into b moves in step with the one into a. SameNode has already checked that
        // both have the same number of children, so it cannot run past b's end.
        const Json::Value::const_iterator childB = top.nextB++;
        // Comparing keys catches both a renamed member and members that appear in a different
        // order.
        if (childA.key() != childB.key() || !SameNode(*childA, *childB)) {
            return &*childA;
        }
        if ((childA->isObject() || childA->isArray()) && !childA->empty()) {
            frames.push_back(Frame{childA->begin(), childA->end(), childB->begin()});
        }
    }
    return nullptr;
}

} // namespace

Result<std::string> WriteDefinitionText(Json::Value& document)
{
    const auto refuse = [](std::string reason) -> Result<std::string> {
        return Status::Failure(FailureKind::kInvalidMachine, std::move(reason));
    };
    std::size_t lengthBound = 1;
    const Json::Value* zeroInName = nullptr;
    const Json::Value* notUtf8 = nullptr;
    WalkPreOrder(document, [&](Json::Value& value, int level) {
        // Only same-line comments below the root are trimmed.
        if (level > 1 && value.hasComment(Json::commentAfterOnSameLine)) {
            std::string comment = value.getComment(Json::commentAfterOnSameLine);
            const size_t kept = comment.find_last_not_of(' ');
            // A comment made only of blanks gives npos and is left as it is. "// x  " becomes "//
            // x".
            if (comment.ends_with(' ') && kept != std::string::npos) {
                comment.erase(kept + 1);
                value.setComment(comment, Json::commentAfterOnSameLine);
            }
        }
        // Only the first bad text is kept, because a failure message names a single location.
        if (value.isString() && notUtf8 == nullptr) {
            const char* begin = nullptr;
            const char* end = nullptr;
            value.getString(&begin, &end);
            if (!IsUtf8(std::string_view(begin, static_cast<size_t>(end - begin)))) {
                notUtf8 = &value;
            }
        }
        // The root is counted here with no indentation and no name. Every other value is counted
        // in its parent's loop at the parent's level, so each value is counted exactly once.
        if (level == 1) {
            lengthBound += LengthBound(value, 0, 0);
        }
        if (value.isObject() || value.isArray()) {
            for (auto member = value.begin(); member != value.end(); ++member) {
                std::size_t nameBound = 0;
                if (value.isObject()) {
                    const char* end = nullptr;
                    const char* name = member.memberName(&end);
                    const std::string_view text(name, static_cast<size_t>(end - name));
                    if (text.find('\0') != std::string_view::npos && zeroInName == nullptr) {
                        zeroInName = &*member;
                    }
                    if (!IsUtf8(text) && notUtf8 == nullptr) {
                        notUtf8 = &*member;
                    }
                    // Array elements have no name, so nameBound stays 0 for them.
                    nameBound = QuotedLengthBound(text);
                }
                lengthBound += LengthBound(*member, level, nameBound);
            }
        }
        // Past the bound there is nothing more to learn.
        return lengthBound <= kMaxDefinitionTextBytes;
    });
    // Refusals are checked in a fixed order: a zero in a name, then bad UTF-8, then length. A walk
    // that stopped early on length may not have reached the other two problems.
    if (zeroInName != nullptr) {
        return refuse("the member at " + DescribeLocation(document, zeroInName) +
                                 " has a name with a zero character (\\u0000), which the definition text cannot "
                                 "carry; rename it in the machine document");
    }
    if (notUtf8 != nullptr) {
        return refuse("the text at " + DescribeLocation(document, notUtf8) +
                                 " is not valid UTF-8; save the machine document (and its user configuration) "
                                 "as UTF-8");
    }
    if (lengthBound > kMaxDefinitionTextBytes) {
        return refuse("the machine definition would be more than 64 MiB of text (it nests too deep or is too "
                             "large for a machine definition)");
    }
    // The text is made only after every check passes, so an oversized document never allocates its
    // styled text.
    std::string text = WriteStyledDocument(document);
    if (Status confirmed = ConfirmDefinitionText(document, text); !confirmed) {
        return confirmed;
    }
    return text;
}

Status ConfirmDefinitionText(const Json::Value& document, std::string_view text)
{
    // The text is parsed as raw bytes by the same reader that machine documents go through.
    const std::optional<Json::Value> readBack =
        ParseJsonDocument(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!readBack) {
        return Status::Failure(FailureKind::kInvalidMachine, "the definition text written for the machine is not valid JSON");
    }
    // The comparison is against the document after trimming, since WriteDefinitionText changed its
    // comments before writing.
    if (const Json::Value* different = FirstDifference(document, *readBack)) {
        return Status::Failure(FailureKind::kInvalidMachine,
                               "the definition text written for the machine does not read back as the machine (at " +
                                   DescribeLocation(document, different) + ")");
    }
    return {};
}
