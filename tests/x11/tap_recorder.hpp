#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "platform/event_tap.hpp"

namespace vostrel::testing {

// A tap handler that keeps the presses of chosen buttons (and their releases follow) and
// records every event it is given, from the tap thread.
class TapRecorder {
public:
    struct Entry {
        MouseEventType type;
        MouseEvent event;
        bool swallowed;
    };

    explicit TapRecorder(std::set<std::int64_t> kept = {}) : kept_(std::move(kept)) {}

    EventTap::Handler handler() {
        return [this](MouseEventType type, const MouseEvent& event) {
            std::lock_guard lock(mutex_);
            const bool swallow = kept_.count(event.button) > 0;
            entries_.push_back({type, event, swallow});
            changed_.notify_all();
            return swallow;
        };
    }

    // The buttons it keeps, as the tap is to grab them.
    ButtonSet grabs() {
        std::lock_guard lock(mutex_);
        ButtonSet buttons;
        for (auto button : kept_) buttons.set(static_cast<std::size_t>(button));
        return buttons;
    }

    void keep(std::set<std::int64_t> kept) {
        std::lock_guard lock(mutex_);
        kept_ = std::move(kept);
    }

    // Waits until at least count events were recorded.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return entries_.size() >= count; });
    }

    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::int64_t> kept_;
    std::vector<Entry> entries_;
};

}  // namespace vostrel::testing
