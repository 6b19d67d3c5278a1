#pragma once

#include <memory>
#include <utility>

namespace vostrel {

class Controller;

// A member call through a weak handle: nothing once the controller is gone.
template <class F>
auto weakly(const std::shared_ptr<Controller*>& self, F f) {
    return [weak = std::weak_ptr<Controller*>(self), f = std::move(f)](auto&&... args) {
        if (auto held = weak.lock()) f(**held, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace vostrel
