#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "model/result.hpp"
#include "model/trigger.hpp"

namespace vostrel {

// One message between the main program and the engine, carried as one JSON line.
struct EngineMessage {
    // Main program to engine.

    // Read the stored configuration again.
    struct Settings {
        bool operator==(const Settings&) const = default;
    };
    // Enter or leave button detection.
    struct Detect {
        bool on = false;
        bool operator==(const Detect&) const = default;
    };
    // Whether the settings window is on screen.
    struct Visible {
        bool shown = false;
        bool operator==(const Visible&) const = default;
    };
    // Test the permission, start listening if allowed, answer with status.
    struct Check {
        bool operator==(const Check&) const = default;
    };
    // Prompt for the permission, then as check.
    struct Request {
        bool operator==(const Request&) const = default;
    };
    // Drop pending gestures and queued actions.
    struct Reset {
        bool operator==(const Reset&) const = default;
    };
    struct Sleep {
        bool operator==(const Sleep&) const = default;
    };
    // As check.
    struct Wake {
        bool operator==(const Wake&) const = default;
    };
    // Quit.
    struct Stop {
        bool operator==(const Stop&) const = default;
    };

    // Engine to main program.

    // Sent just before a Space switch; `code` is its arrow key (123 left, 124 right).
    struct SpaceRequested {
        std::uint16_t code = 0;
        bool operator==(const SpaceRequested&) const = default;
    };
    // `listening` is always false when not trusted.
    struct Status {
        bool trusted = false;
        bool listening = false;
        bool operator==(const Status&) const = default;
    };
    // A press (`down`) or release of a mouse button.
    struct Button {
        std::int64_t number = 0;
        bool down = false;
        bool operator==(const Button&) const = default;
    };
    // During detection, a held press's motion crossed the drag distance: once per press.
    // `direction` is one of the four drags.
    struct Dragged {
        std::int64_t number = 0;
        Trigger direction = Trigger::dragUp;
        bool operator==(const Dragged&) const = default;
    };
    // The emergency pause switched remapping off.
    struct Paused {
        bool operator==(const Paused&) const = default;
    };
    // An action failed; `text` is one line for the user.
    struct Error {
        std::string text;
        bool operator==(const Error&) const = default;
    };

    using Case = std::variant<Settings, Detect, Visible, Check, Request, Reset, Sleep, Wake, Stop,
                              SpaceRequested, Status, Button, Dragged, Paused, Error>;
    Case value = Check{};

    [[nodiscard]] static EngineMessage settings() { return {Settings{}}; }
    [[nodiscard]] static EngineMessage detect(bool on) { return {Detect{on}}; }
    [[nodiscard]] static EngineMessage visible(bool shown) { return {Visible{shown}}; }
    [[nodiscard]] static EngineMessage check() { return {Check{}}; }
    [[nodiscard]] static EngineMessage request() { return {Request{}}; }
    [[nodiscard]] static EngineMessage reset() { return {Reset{}}; }
    [[nodiscard]] static EngineMessage sleep() { return {Sleep{}}; }
    [[nodiscard]] static EngineMessage wake() { return {Wake{}}; }
    [[nodiscard]] static EngineMessage stop() { return {Stop{}}; }
    [[nodiscard]] static EngineMessage spaceRequested(std::uint16_t code) {
        return {SpaceRequested{code}};
    }
    [[nodiscard]] static EngineMessage status(bool trusted, bool listening) {
        return {Status{trusted, listening}};
    }
    [[nodiscard]] static EngineMessage button(std::int64_t number, bool down) {
        return {Button{number, down}};
    }
    [[nodiscard]] static EngineMessage dragged(std::int64_t number, Trigger direction) {
        return {Dragged{number, direction}};
    }
    [[nodiscard]] static EngineMessage paused() { return {Paused{}}; }
    [[nodiscard]] static EngineMessage error(std::string text) { return {Error{std::move(text)}}; }

    template <class C>
    [[nodiscard]] bool is() const {
        return std::holds_alternative<C>(value);
    }
    // The payload of case C, or null when the message is another case.
    template <class C>
    [[nodiscard]] const C* as() const {
        return std::get_if<C>(&value);
    }

    // The case name, which is also its JSON member: "settings", "spaceRequested", ...
    [[nodiscard]] std::string_view name() const;
    // True for the nine messages the main program sends, false for the engine's six. Each
    // side ignores the messages it sends itself.
    [[nodiscard]] bool toEngine() const;

    bool operator==(const EngineMessage&) const = default;
};

// The compact JSON object of a message, without a line end. Fails only for an error text that
// is not valid UTF-8, which JSON cannot carry.
[[nodiscard]] Result<std::string> encode(const EngineMessage& message);

// Reads the JSON of one line: an object with exactly one recognised member, whose value is an
// object holding the payload members with their JSON types; unknown members are ignored.
[[nodiscard]] Result<EngineMessage> decodeEngineMessage(std::string_view json);

}  // namespace vostrel
