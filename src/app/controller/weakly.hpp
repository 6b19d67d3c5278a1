#pragma once

#include <memory>
#include <utility>

namespace vostrel {

// A member call through a weak handle: nothing once the object is gone.
template <class T, class F>
auto weakly(const std::shared_ptr<T*>& self, F f) {
    return [weak = std::weak_ptr<T*>(self), f = std::move(f)](auto&&... args) {
        if (auto held = weak.lock()) f(**held, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace vostrel
