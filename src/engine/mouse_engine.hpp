#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_link.hpp"
#include "engine/executor.hpp"
#include "engine/gestures.hpp"
#include "engine/input.hpp"
#include "link/engine_message.hpp"
#include "model/config.hpp"
#include "platform/accessibility.hpp"
#include "platform/desktop_session.hpp"
#include "platform/event_sink.hpp"
#include "platform/event_tap.hpp"
#include "platform/input_trust.hpp"
#include "platform/preferences.hpp"
#include "platform/process.hpp"
#include "platform/process_watch.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// The engine program's delegate: owns the input, the gesture recogniser and the executor,
// wires them together, answers the main program's messages, reports back, and ends itself when
// the main program goes away. Main thread only. Owned through a shared pointer; every callback
// it hands out holds it weakly.
class MouseEngine : public std::enable_shared_from_this<MouseEngine> {
public:
    // Everything the engine works through. Every port must outlive the engine.
    struct Ports {
        Scheduler& scheduler;
        EventTap& tap;
        EventSink& sink;
        DesktopSession& workspace;
        InputTrust& trust;
        Accessibility& accessibility;
        Process& process;
        ProcessWatch& watch;
        Preferences& preferences;
        LinkOpener openLink;
    };

    static constexpr std::string_view launchFlag = "--vostrel";

    // Creates the three parts, idle; nothing runs before launch.
    [[nodiscard]] static std::shared_ptr<MouseEngine> create(Ports ports);
    ~MouseEngine();
    MouseEngine(const MouseEngine&) = delete;
    MouseEngine& operator=(const MouseEngine&) = delete;

    // The launch sequence over the process's whole argument list. Any problem with the
    // arguments, the main program or the link ends the program at once, without a message.
    void launch(const std::vector<std::string>& arguments);
    // Handles one message from the main program; the engine's own messages are ignored.
    void receive(const EngineMessage& message);
    // Pushes configuration, frontmost profile and detection state into the input.
    void sync();
    // Stops the tap, drops pending work, ends the exit watch and the notifications.
    void shutdown();

    [[nodiscard]] const Config& config() const { return *config_; }
    [[nodiscard]] bool detecting() const { return detecting_; }
    [[nodiscard]] bool visible() const { return visible_; }
    // The main program's bundle: the engine's with its last three components removed.
    [[nodiscard]] const std::filesystem::path& host() const { return host_; }
    // The program has been told to end.
    [[nodiscard]] bool ended() const { return ended_; }

    // A signed 32-bit decimal number: an optional "+" or "-", then digits only, no overflow.
    [[nodiscard]] static std::optional<std::int32_t> processNumber(std::string_view text);

private:
    explicit MouseEngine(Ports ports);

    void wire();
    void press(const Press& press, MouseEventType type, double time);
    // The frontmost application's profile key, the global one when none is known.
    [[nodiscard]] std::string profile() const;
    // A recognised interaction's action, on the main thread.
    void perform(const Action& action);
    void settings();
    void check();
    // The tap was switched off, or ended by itself.
    void tapReset();
    void cancelBoth();
    void send(const EngineMessage& message);
    void terminate();

    Ports ports_;
    std::shared_ptr<Input> input_;
    std::shared_ptr<Gestures> gestures_;
    std::shared_ptr<Executor> executor_;
    // Shared with the input, which keeps it for its presses: never copied per switch.
    std::shared_ptr<const Config> config_ = std::make_shared<const Config>();
    std::unique_ptr<EngineLink> link_;
    std::unique_ptr<ProcessWatch::Handle> observing_;
    bool detecting_ = false;
    bool visible_ = false;
    std::filesystem::path host_;
    bool observingActivation_ = false;
    bool ended_ = false;
};

}  // namespace vostrel
