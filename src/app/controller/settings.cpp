/*
 * Holds the configuration and sends every later change through commit, which replaces, announces
 * and stores it. Methods that alter it build a complete new Config instead of editing config_,
 * because commit compares the two. The login item is handled apart from this: its state is read
 * from the system and mirrored in launch_.
 */
#include "app/controller/settings.hpp"

#include <algorithm>

#include "app/controller/window_state.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "platform/dock_policy.hpp"
#include "platform/login_item.hpp"
#include "platform/preferences.hpp"

namespace vostrel {

Settings::Settings(Ports ports, WindowState& window, Config config, QObject* parent)
    : QObject(parent), ports_(ports), window_(window), config_(std::move(config)) {
    launch_ = ports_.loginItem.status() == LoginItem::Status::enabled;
}

void Settings::setConfig(Config value) {
    (void)commit(std::move(value));
}

bool Settings::commit(Config value) {
    // Both comparisons must come before the move, which overwrites the old value.
    const bool dockChanged = value.dock != config_.dock;
    const bool changed = !(value == config_);
    config_ = std::move(value);
    if (changed) emit configChanged();

    // Raised at each commit that leaves remapping off, even when nothing changed.
    if (!config_.enabled || !config_.setup) emit remappingOff();
    if (dockChanged) setDock();
    const bool saved = save();
    // Follows the attempt to save, whether or not it succeeded; the new configuration stays in
    // effect in memory either way.
    emit stored();
    return saved;
}

bool Settings::save() {
    const auto key = Store::settingsKey;
    auto bytes = encode(config_, JsonLayout::compact);
    const Result<void> written =
        bytes ? ports_.preferences.set(key, bytes.value()) : ports_.preferences.remove(key);
    // Flushed even after a failed write; the write's error then takes precedence in the message.
    const Result<void> flushed = ports_.preferences.flush();
    // A save that did not reach the disk must not pass for one.
    if (!written)
        window_.setMessage(QString::fromStdString(written.error().description));
    else if (!flushed)
        window_.setMessage(QString::fromStdString(flushed.error().description));
    return written && flushed;
}

void Settings::launched() {
    if (!config_.sides.empty()) window_.setSelected(static_cast<int>(config_.sides.front()));
    // Applied unconditionally at launch, since commit does so only when the dock setting changes.
    setDock();
}

void Settings::setDock() {
    ports_.dock.apply(config_.dock);
}

void Settings::reset() {
    if (launch_) login(false);
    window_.reset();
    // Listeners still find the old configuration here; it is replaced afterwards.
    emit resetting();
    setConfig(Config{});
}

void Settings::restore(int button) {
    Config next = config_;
    const std::string editing = window_.editing().toStdString();
    if (auto profile = next.profiles.find(editing); profile != next.profiles.end()) {
        for (Trigger trigger : allTriggers) {
            const std::string key = ruleKey(button, trigger);
            // The global profile loses the button's rules, while an application's profile gets an
            // explicit native action for each trigger.
            if (editing == globalProfileKey)
                profile->second.rules.erase(key);
            else
                profile->second.rules[key] = Action::native();
        }
    }
    setConfig(std::move(next));
}

void Settings::readLaunch() {
    const bool enabled = ports_.loginItem.status() == LoginItem::Status::enabled;
    if (launch_ == enabled) return;
    launch_ = enabled;
    emit launchChanged();
}

void Settings::login(bool enable) {
    const auto failure = enable ? ports_.loginItem.enable() : ports_.loginItem.disable();
    if (failure)
        window_.setMessage(QString::fromStdString(*failure));
    else if (ports_.loginItem.status() == LoginItem::Status::requiresApproval)
        ports_.loginItem.openSettings();
    // Read back after failures too, so launch_ follows the system's answer, not the request. An
    // item awaiting approval counts as off.
    readLaunch();
}

void Settings::remember(const std::string& application) {
    // The applications a new profile may be for, without a desktop entry too.
    if (std::find(seenInFront_.begin(), seenInFront_.end(), application) == seenInFront_.end() &&
        seenInFront_.size() < maxSeenInFront)
        seenInFront_.push_back(application);
}

void Settings::pause() {
    Config next = config_;
    next.enabled = false;
    setConfig(std::move(next));
    // By now the paused configuration is in place and remappingOff has been raised.
    emit emergencyPaused();
}

}  // namespace vostrel
