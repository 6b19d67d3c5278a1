#pragma once

#include <utility>

namespace vostrel {

// Stores `value` in `member` when it differs; true when it did, so the change is announced
// only then.
template <class T, class U>
[[nodiscard]] bool assign(T& member, U&& value) {
    if (member == value) return false;
    member = std::forward<U>(value);
    return true;
}

}  // namespace vostrel
