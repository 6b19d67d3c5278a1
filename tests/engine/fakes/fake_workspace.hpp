#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop_session.hpp"
#include "platform/input_trust.hpp"

namespace vostrel::testing {

// A desktop that performs its commands itself: it records each and answers at once, with a
// failure for those the test lists.
class FakeDesktopActions final {
public:
    std::set<DesktopAction> refused;
    std::vector<DesktopAction> performed;

    void perform(DesktopAction action, const DesktopSession::Completion& done) {
        performed.push_back(action);
        done(refused.contains(action) ? std::optional<std::string>("refused") : std::nullopt);
    }
};

// A desktop whose answers the test sets and whose requests it records. Completions are kept
// until the test calls them, as a real one may answer later and on another thread. It is the
// input's trust too, which the test sets.
class FakeWorkspace final : public DesktopSession, public InputTrust {
public:
    std::optional<std::string> front;
    std::set<std::string> refused;
    bool trust = true;
    int prompts = 0;
    // The activation report while started.
    std::function<void()> activated;

    std::vector<std::string> opened;
    struct Launch {
        std::string what;  // an application location, or "overview:missionControl" and so on
        Completion done;
    };
    std::vector<Launch> launches;

    std::optional<std::string> frontmost() const override { return front; }
    void setHandlers(std::function<void()>, std::function<void()> handler) override {
        activation_ = std::move(handler);
    }
    void start() override { activated = activation_; }
    void stop() override { activated = nullptr; }
    bool open(const std::string& location) override {
        opened.push_back(location);
        return !refused.contains(location);
    }
    void openApplication(const std::string& location, Completion done) override {
        launches.push_back({location, std::move(done)});
    }
    void launchOverview(WindowOverview overview, Completion done) override {
        launches.push_back({overview == WindowOverview::missionControl
                                ? "overview:missionControl"
                                : "overview:applicationWindows",
                            std::move(done)});
    }
    bool trusted() const override { return trust; }
    void prompt() override { ++prompts; }

    // The desktop's own commands, where the test gives them.
    FakeDesktopActions* desktop = nullptr;
    bool performsCommands() const override { return desktop != nullptr; }
    void perform(DesktopAction action, Completion done) override { desktop->perform(action, done); }

private:
    std::function<void()> activation_;
};

}  // namespace vostrel::testing
