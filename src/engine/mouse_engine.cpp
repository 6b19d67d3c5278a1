#include "engine/mouse_engine.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "model/store.hpp"
#include "platform/runtime/link_folder.hpp"
#include "platform/runtime/uuid.hpp"

namespace vostrel {

namespace {

std::filesystem::path hostOf(std::filesystem::path bundle) {
    if (!bundle.has_filename()) bundle = bundle.parent_path();
    return bundle.parent_path().parent_path().parent_path();
}

}  // namespace

std::shared_ptr<MouseEngine> MouseEngine::create(Ports ports) {
    return std::shared_ptr<MouseEngine>(new MouseEngine(std::move(ports)));
}

MouseEngine::MouseEngine(Ports ports)
    : ports_(std::move(ports)),
      input_(Input::create(ports_.scheduler, ports_.tap)),
      gestures_(Gestures::create(ports_.scheduler)),
      executor_(
          Executor::create(ports_.scheduler, ports_.sink, ports_.workspace, ports_.accessibility)),
      host_(hostOf(ports_.process.bundle())) {}

MouseEngine::~MouseEngine() {
    shutdown();
}

std::optional<std::int32_t> MouseEngine::processNumber(std::string_view text) {
    // from_chars takes a "-" but not a "+"; a "+" may stand only before a digit.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void MouseEngine::launch(const std::vector<std::string>& arguments) {
    auto flag = std::find(arguments.begin(), arguments.end(), launchFlag);
    if (flag == arguments.end() || arguments.end() - flag < 3) return terminate();
    const auto pid = processNumber(*(flag + 1));
    if (!pid) return terminate();

    const auto application = ports_.process.application(*pid);
    if (!application || !application->bundle) return terminate();
    // The engine serves only the main program whose bundle contains it.
    if (ports_.process.resolve(*application->bundle).string() !=
        ports_.process.resolve(host_).string())
        return terminate();

    const auto uuid = Uuid::parse(*(flag + 2));
    if (!uuid) return terminate();
    const auto temporary = ports_.process.temporaryDirectory();
    if (!temporary) return terminate();
    if (!ports_.openLink) return terminate();
    link_ = ports_.openLink(linkFolderPath(*temporary, *uuid));
    if (!link_) return terminate();

    std::weak_ptr<MouseEngine> weak = weak_from_this();
    // When the main program is the parent, the kernel ends the engine with it at once; the exit
    // watch covers any other main program and ends the engine in order.
    ports_.process.endWithParent(*pid);
    observing_ = ports_.watch.watch(*pid, [weak] {
        if (auto self = weak.lock()) self->terminate();
    });
    const auto now = ports_.process.application(*pid);
    if (!observing_ || !now || now->terminated) return terminate();

    wire();
    ports_.workspace.setHandlers({}, [weak] {
        if (auto self = weak.lock()) self->sync();
    });
    ports_.workspace.start();
    observingActivation_ = true;

    receive(EngineMessage::settings());
    receive(EngineMessage::check());
}

void MouseEngine::wire() {
    std::weak_ptr<MouseEngine> weak = weak_from_this();
    link_->setReceived([weak](const EngineMessage& message) {
        if (auto self = weak.lock()) self->receive(message);
    });
    executor_->spaceRequested = [weak](std::uint16_t code) {
        if (auto self = weak.lock()) self->send(EngineMessage::spaceRequested(code));
    };
    executor_->error = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->send(EngineMessage::error(text));
    };
    gestures_->perform = [weak](const Action& action) {
        if (auto self = weak.lock()) self->perform(action);
    };
    input_->reset = [weak] {
        if (auto self = weak.lock()) self->tapReset();
    };
    input_->receive = [weak](const Press& press, MouseEventType type, double time) {
        if (auto self = weak.lock()) self->press(press, type, time);
    };
    input_->dragged = [weak](std::int64_t button, Trigger direction) {
        if (auto self = weak.lock(); self && !self->ended_)
            self->gestures_->drag(button, direction);
    };
    input_->detected = [weak](std::int64_t button, Trigger direction) {
        if (auto self = weak.lock(); self && !self->ended_ && self->detecting_)
            self->send(EngineMessage::dragged(button, direction));
    };
    // A lone click's chord goes out from the tap thread, without waking this one first. The
    // input, which holds the executor, never outlives the tap, which the shutdown stops.
    input_->perform = [executor = executor_](const Action& action) {
        return executor->performNow(action);
    };
    // Presses nobody reports, remaps or waits for stay on the tap thread.
    input_->report(visible_ || detecting_);
}

void MouseEngine::receive(const EngineMessage& message) {
    if (ended_) return;
    std::visit(
        [this](const auto& payload) {
            using M = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<M, EngineMessage::Settings>) {
                settings();
            } else if constexpr (std::is_same_v<M, EngineMessage::Detect>) {
                detecting_ = payload.on;
                input_->report(visible_ || detecting_);
                cancelBoth();
                sync();
            } else if constexpr (std::is_same_v<M, EngineMessage::Visible>) {
                visible_ = payload.shown;
                input_->report(visible_ || detecting_);
            } else if constexpr (std::is_same_v<M, EngineMessage::Check> ||
                                 std::is_same_v<M, EngineMessage::Wake>) {
                check();
            } else if constexpr (std::is_same_v<M, EngineMessage::Request>) {
                ports_.trust.prompt();
                check();
            } else if constexpr (std::is_same_v<M, EngineMessage::Reset>) {
                cancelBoth();
            } else if constexpr (std::is_same_v<M, EngineMessage::Sleep>) {
                input_->stop();
                cancelBoth();
            } else if constexpr (std::is_same_v<M, EngineMessage::Stop>) {
                terminate();
            }
            // The engine's own messages are ignored when they arrive.
        },
        message.value);
}

void MouseEngine::press(const Press& press, MouseEventType type, double time) {
    if (ended_) return;
    const bool down = isPress(type);
    // The release of an emergency press carries the same press; the pause happens once.
    if (press.emergency && down) {
        // Only the engine's own copy: the main program stores the change when told `paused`.
        if (press.config && !press.config->enabled) {
            config_ = press.config;
        } else {
            auto paused = std::make_shared<Config>(*config_);
            paused->enabled = false;
            config_ = std::move(paused);
        }
        cancelBoth();
        // Let go of the grabs at once rather than when the main program's answer comes.
        sync();
        send(EngineMessage::paused());
    }
    if (visible_ || detecting_) send(EngineMessage::button(press.button, down));
    if (!down)
        gestures_->up(press.button, time);
    else if (config_->enabled && !detecting_ && !press.performed)
        gestures_->down(press);
}

void MouseEngine::settings() {
    ports_.preferences.refresh();
    // A missing entry reads as empty bytes; whatever cannot be read gives the defaults, and
    // nothing is reported.
    const auto stored = Store::stored(ports_.preferences);
    config_ = std::make_shared<const Config>(
        stored.ok() ? Store::read(stored.value().value_or(std::string{})).valueOr(Config{})
                    : Config{});
    if (!(config_->enabled && config_->setup)) cancelBoth();
    sync();
}

void MouseEngine::check() {
    if (!ports_.trust.trusted()) {
        input_->stop();
        cancelBoth();
        send(EngineMessage::status(false, false));
        return;
    }
    const bool listening = input_->start();
    send(EngineMessage::status(true, listening));
}

std::string MouseEngine::profile() const {
    auto frontmost = ports_.workspace.frontmost();
    return frontmost && !frontmost->empty() ? std::move(*frontmost) : std::string(globalProfileKey);
}

void MouseEngine::sync() {
    input_->update(config_, profile(), detecting_);
}

void MouseEngine::perform(const Action& action) {
    // The click of a button that is remapped itself would be taken as its press again: two
    // buttons clicking each other would never stop.
    if (const auto* click = action.as<Action::Click>();
        click && !config_->rules(profile(), click->button).empty())
        return send(EngineMessage::error("Button " + std::to_string(click->button) +
                                         " is remapped itself, so another button can’t click it."));
    executor_->run(action);
}

void MouseEngine::tapReset() {
    cancelBoth();
    // A tap that ended by itself no longer listens: say so now rather than at the next check,
    // which starts a fresh one.
    if (!ended_ && !input_->listening() && ports_.trust.trusted())
        send(EngineMessage::status(true, false));
}

void MouseEngine::cancelBoth() {
    gestures_->cancel();
    executor_->cancel();
}

void MouseEngine::send(const EngineMessage& message) {
    if (link_) link_->send(message);
}

void MouseEngine::terminate() {
    if (ended_) return;
    ended_ = true;
    shutdown();
    ports_.process.terminate();
}

void MouseEngine::shutdown() {
    input_->stop();
    cancelBoth();
    if (observing_) {
        observing_->cancel();
        observing_.reset();
    }
    if (observingActivation_) {
        ports_.workspace.stop();
        observingActivation_ = false;
    }
}

}  // namespace vostrel
