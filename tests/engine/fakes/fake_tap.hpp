#pragma once

#include <optional>

#include "platform/event_tap.hpp"

namespace vostrel::testing {

// An event tap the test drives: events go straight to the handler on the test's thread.
class FakeTap final : public EventTap {
public:
    bool refuse = false;
    int starts = 0;
    int enables = 0;
    int stops = 0;
    ButtonSet grabbed;
    ButtonSet always;
    int grabs = 0;
    ButtonSet followed;
    int follows = 0;

    bool start(Handler handler) override {
        ++starts;
        if (refuse) return false;
        handler_ = std::move(handler);
        return true;
    }
    bool running() const override { return static_cast<bool>(handler_); }
    void enable() override { ++enables; }
    void grab(const ButtonSet& buttons, const ButtonSet& kept) override {
        ++grabs;
        grabbed = buttons;
        always = kept;
    }
    void follow(const ButtonSet& buttons) override {
        ++follows;
        followed = buttons;
    }
    void stop() override {
        ++stops;
        handler_ = nullptr;
    }

    // Where the work of the last event delivered ran, and what became of the motion kept back.
    TapDecision::Runs runs = TapDecision::Runs::nowhere;
    TapDecision::Kept kept = TapDecision::Kept::stays;

    // The handler's answer, its decision carried out as a tap does; nothing when no tap runs
    // (the event then passes unseen).
    std::optional<bool> deliver(MouseEventType type, const MouseEvent& event) {
        if (!handler_) return std::nullopt;
        TapDecision decision = handler_(type, event);
        runs = decision.runs;
        kept = decision.kept;
        carryOut(decision);
        return decision.swallow;
    }
    // The system switching the tap off and back.
    void invalidate() { handler_ = nullptr; }
    // The tap ending by itself (its display went away): one notice, then nothing runs.
    void end() {
        auto handler = std::move(handler_);
        handler_ = nullptr;
        if (handler) (void)swallowed(handler, MouseEventType::tapDisabledByTimeout, MouseEvent{});
    }

private:
    Handler handler_;
};

}  // namespace vostrel::testing
