#pragma once

#include <json/value.h>

#include <type_traits>
#include <vector>

// Visits `root` and everything it holds in pre-order (an object before its
// members, members in ascending byte order of their names, array elements in
// index order) without recursion, so that no document, however deep, can
// exhaust the stack. `visit(value, level)` gets the root at level 1; it
// returns whether to descend into the value's members or elements.
// `Value` is Json::Value or const Json::Value.
template <typename Value, typename Visit>
void WalkPreOrder(Value& root, Visit&& visit)
{
    static_assert(std::is_same_v<std::remove_const_t<Value>, Json::Value>);
    using Iterator = decltype(root.begin());
    struct Frame {
        Iterator next;
        Iterator end;
        int level;
    };
    std::vector<Frame> frames;
    const auto enter = [&](Value& value, int level) {
        if (visit(value, level) && (value.isObject() || value.isArray()) && !value.empty()) {
            frames.push_back(Frame{value.begin(), value.end(), level});
        }
    };
    enter(root, 1);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == top.end) {
            frames.pop_back();
            continue;
        }
        Value& child = *top.next;
        ++top.next;
        enter(child, top.level + 1); // may reallocate `frames`: `top` is not used after this
    }
}
