#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine_workspace.hpp"
#include "platform/wayland/focus_tracker.hpp"
#include "platform/workspace.hpp"

namespace vostrel::wayland {

// The main program's workspace on a Wayland desktop: the tracker's frontmost application and
// activations, and the desktop changes its desktop tells (none on the foreign-toplevel
// protocol, which knows no desktops).
class TrackedWorkspace final : public Workspace {
public:
    explicit TrackedWorkspace(std::unique_ptr<FocusTracker> tracker)
        : tracker_(std::move(tracker)) {}

    [[nodiscard]] std::optional<std::string> frontmost() const override {
        return tracker_->frontmost();
    }
    void setHandlers(std::function<void()> spaceChanged, std::function<void()> activated) override {
        tracker_->desktopChanged = std::move(spaceChanged);
        tracker_->activated = std::move(activated);
    }
    void start() override { tracker_->start(); }
    void stop() override { tracker_->stop(); }
    [[nodiscard]] std::string problem() const override { return tracker_->problem(); }

    [[nodiscard]] FocusTracker& tracker() { return *tracker_; }

private:
    std::unique_ptr<FocusTracker> tracker_;
};

// The engine's workspace on a Wayland desktop: frontmost application, activations and the
// desktop's commands from the tracker, everything else from the workspace it was given.
class TrackedEngineWorkspace final : public EngineWorkspace {
public:
    TrackedEngineWorkspace(std::unique_ptr<FocusTracker> tracker,
                           std::unique_ptr<EngineWorkspace> rest)
        : tracker_(std::move(tracker)), rest_(std::move(rest)) {}

    [[nodiscard]] std::optional<std::string> frontmost() const override {
        return tracker_->frontmost();
    }
    void observeActivation(std::function<void()> activated) override;
    [[nodiscard]] bool open(const std::string& location) override { return rest_->open(location); }
    void openApplication(const std::string& location, Completion done) override {
        rest_->openApplication(location, std::move(done));
    }
    void launchOverview(WindowOverview overview, Completion done) override {
        rest_->launchOverview(overview, std::move(done));
    }
    [[nodiscard]] bool trusted() const override { return rest_->trusted(); }
    void prompt() override { rest_->prompt(); }
    // Where the desktop's channel cannot be reached (an environment naming a socket that
    // refuses, an extension not enabled), the other workspace's way as before.
    [[nodiscard]] DesktopActions* desktopActions() override {
        return tracker_->problem().empty() ? tracker_.get() : rest_->desktopActions();
    }

private:
    std::unique_ptr<FocusTracker> tracker_;
    std::unique_ptr<EngineWorkspace> rest_;
};

}  // namespace vostrel::wayland
