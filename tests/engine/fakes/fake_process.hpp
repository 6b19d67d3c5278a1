/*
 * Stands in for the process and exit-watch ports with plain data that a test fills in beforehand
 * and reads afterwards. Requests to end are only recorded, and a watch's callback runs only when
 * the test calls exit, so no real process is touched.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/process.hpp"
#include "platform/process_watch.hpp"

namespace vostrel::testing {

// Running applications, symbolic links and a temporary directory as the test lays them out.
class FakeProcess final : public Process {
public:
    std::map<std::int32_t, RunningApplication> applications;
    std::filesystem::path own = "/opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app";
    // Symbolic links: a location and what it resolves to.
    std::map<std::filesystem::path, std::filesystem::path> links;
    // Clear it to act as a system without a temporary directory.
    std::optional<std::filesystem::path> temporary = "/run/user/1000";
    int terminations = 0;
    // The parents asked to end with.
    std::vector<std::int32_t> endsWith;

    std::optional<RunningApplication> application(std::int32_t pid) const override {
        auto it = applications.find(pid);
        if (it == applications.end()) return std::nullopt;
        return it->second;
    }
    std::filesystem::path bundle() const override { return own; }
    // Looks up one exact path and follows one link only; an unlisted location comes back
    // unchanged.
    std::filesystem::path resolve(const std::filesystem::path& location) const override {
        auto it = links.find(location);
        return it == links.end() ? location : it->second;
    }
    std::optional<std::filesystem::path> temporaryDirectory() const override { return temporary; }
    bool endWithParent(std::int32_t parent) override {
        endsWith.push_back(parent);
        return true;
    }
    void terminate() override { ++terminations; }
};

// Exit watches the test fires with exit(pid).
class FakeWatch final : public ProcessWatch {
public:
    // Shared by the map and the handle, so a cancel through the handle is seen by exit.
    struct Watched {
        std::function<void()> exited;
        bool cancelled = false;
    };
    std::map<int, std::shared_ptr<Watched>> watched;
    // When set, watch returns null and registers nothing.
    bool gone = false;

    std::unique_ptr<Handle> watch(int process, std::function<void()> exited) override {
        if (gone) return nullptr;
        auto entry = std::make_shared<Watched>(Watched{std::move(exited), false});
        // A second watch on the same process replaces the first, whose callback exit can then no
        // longer reach.
        watched[process] = entry;
        return std::make_unique<FakeHandle>(entry);
    }

    // Runs the callback inside the call, and again on a repeated call. Unknown or cancelled
    // processes are ignored.
    void exit(int process) {
        auto it = watched.find(process);
        if (it != watched.end() && !it->second->cancelled) it->second->exited();
    }

private:
    class FakeHandle final : public Handle {
    public:
        explicit FakeHandle(std::shared_ptr<Watched> entry) : entry_(std::move(entry)) {}
        // Dropping the handle cancels the watch, so its owner must keep it.
        ~FakeHandle() override { entry_->cancelled = true; }
        void cancel() override { entry_->cancelled = true; }
        [[nodiscard]] bool stopped() const override { return false; }
        void resume() override {}
        void kill() override {}

    private:
        std::shared_ptr<Watched> entry_;
    };
};

}  // namespace vostrel::testing
