/*
 * Replaces the desktop, the engine link and stored preferences with in-memory fakes, so controller
 * code can run without touching the system. Requests go out through the fakes and leave text
 * entries in one shared Journal; answers come from public fields that a test sets beforehand.
 * Events travel the other way: the code under test hands over callbacks, the fakes keep them, and
 * the test calls them when it wants something to happen. The Journal is held by reference and must
 * outlive the fakes that write to it. FakeProcessWatch alone takes no Journal and records into its
 * own lists.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/controller/engine_links.hpp"
#include "platform/accessibility_settings.hpp"
#include "platform/desktop_session.hpp"
#include "platform/devices.hpp"
#include "platform/dock_policy.hpp"
#include "platform/engine_launcher.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/file_manager.hpp"
#include "platform/login_item.hpp"
#include "platform/preferences.hpp"
#include "platform/process_watch.hpp"
#include "platform/sleep_wake.hpp"

namespace vostrel::testing {

// One ordered record of what every fake was asked to do, so tests can check the order across
// ports ("send reset" before "save settings").
class Journal {
public:
    void add(std::string entry) { entries_.push_back(std::move(entry)); }
    // Everything recorded since the last take.
    std::vector<std::string> take() { return std::exchange(entries_, {}); }
    // Only the entries starting with `prefix`, since the last take, which is kept.
    [[nodiscard]] std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> selected;
        // A match at position 0 is required, so "send " picks "send reset" but not "resend". An
        // empty prefix selects everything. Prefixes overlap across fakes: "open " matches opened
        // links, workspace locations and file dialogs alike.
        for (const auto& entry : entries_)
            if (entry.rfind(prefix, 0) == 0) selected.push_back(entry);
        return selected;
    }

private:
    std::vector<std::string> entries_;
};

// Turns a message into the text FakeHostLink journals. Only Detect and Visible show their flag,
// for example a name followed by "(true)"; other messages appear by name alone, so their contents
// can't be checked through the journal.
inline std::string describe(const EngineMessage& message) {
    std::string text(message.name());
    if (auto detect = message.as<EngineMessage::Detect>())
        text += detect->on ? "(true)" : "(false)";
    if (auto visible = message.as<EngineMessage::Visible>())
        text += visible->shown ? "(true)" : "(false)";
    return text;
}

// Keeps values in a map. Changes are journaled before their outcome is decided, so a failed save
// still leaves its "save" entry; reads leave none.
class FakePreferences final : public Preferences {
public:
    explicit FakePreferences(Journal& journal) : journal_(journal) {}

    [[nodiscard]] Result<std::optional<std::string>> data(std::string_view key,
                                                          std::size_t limit) const override {
        // The map compares std::string keys only, so the view has to be copied for the lookup.
        auto found = values.find(std::string(key));
        if (found == values.end()) return std::optional<std::string>();
        // Cuts the value to at most `limit` bytes: "abcdef" with a limit of 4 gives "abcd", and a
        // larger limit gives it whole. A missing key is a success holding no value, not an error.
        return std::optional<std::string>(found->second.substr(0, limit));
    }
    [[nodiscard]] Result<void> set(std::string_view key, std::string_view bytes) override {
        journal_.add("save " + std::string(key));
        // Returns before the map is touched, so the earlier value survives a failed write.
        if (failWrites) return Error{"The disk is full.", ""};
        values[std::string(key)] = std::string(bytes);
        return {};
    }
    [[nodiscard]] Result<void> keep(std::string_view from, std::string_view to) override {
        journal_.add("keep " + std::string(from) + " as " + std::string(to));
        auto found = values.find(std::string(from));
        // A missing source gives the same error as a failing write, and in both cases the
        // destination keeps what it had.
        if (failWrites || found == values.end()) return Error{"The disk is full.", ""};
        values[std::string(to)] = found->second;
        return {};
    }
    [[nodiscard]] std::string location(std::string_view key) const override {
        return "/prefs/" + std::string(key);
    }
    [[nodiscard]] Result<void> remove(std::string_view key) override {
        journal_.add("remove " + std::string(key));
        // Erasing an absent key does nothing and still succeeds; failWrites has no effect on
        // removal or flushing.
        values.erase(std::string(key));
        return {};
    }
    [[nodiscard]] Result<void> flush() override {
        journal_.add("flush");
        return {};
    }
    void refresh() override {}

    std::map<std::string, std::string> values;
    bool failWrites = false;

private:
    Journal& journal_;
};

// One opened link. Closing only adds an entry: later sends are still recorded, and the folder is
// just a string that is never created on disk.
class FakeHostLink final : public HostLink {
public:
    FakeHostLink(Journal& journal, std::string folder)
        : journal_(journal), folder_(std::move(folder)) {}
    void send(const EngineMessage& message) override { journal_.add("send " + describe(message)); }
    void closeHost() override { journal_.add("close " + folder_); }
    [[nodiscard]] std::string folder() const override { return folder_; }

private:
    Journal& journal_;
    std::string folder_;
};

class FakeLinks final : public EngineLinks {
public:
    explicit FakeLinks(Journal& journal) : journal_(journal) {}

    [[nodiscard]] Result<Opened> open(Received callback) override {
        // The failure stays in force until a test clears it. A failed open uses up no number and
        // leaves the previous callback in place.
        if (failure) {
            journal_.add("open failed");
            return *failure;
        }
        // Counts before naming, so the first link is LINK-1, in the folder /run/user/test/LINK-1.
        const std::string name = "LINK-" + std::to_string(++opened);
        journal_.add("open " + name);
        // Only the newest callback is kept, so after a second open, deliver reaches the second
        // link's receiver.
        received = std::move(callback);
        return Opened{std::make_unique<FakeHostLink>(journal_, "/run/user/test/" + name), name};
    }

    // Delivers a message as the engine would.
    void deliver(const EngineMessage& message) const { received(message); }

    std::optional<Error> failure;
    int opened = 0;
    // Empty until the first successful open; calling it through deliver before then throws
    // std::bad_function_call.
    Received received;

private:
    Journal& journal_;
};

// Starts nothing and answers nothing by itself: each launch stays pending until the test calls the
// stored completion with the outcome it wants.
class FakeLauncher final : public EngineLauncher {
public:
    struct Call {
        std::string bundle;
        std::vector<std::string> arguments;
        Completion completion;
    };

    explicit FakeLauncher(Journal& journal) : journal_(journal) {}

    void launch(const std::string& bundle, const std::vector<std::string>& arguments,
                Completion completion) override {
        // Journals the last argument only, so the argument list must not be empty.
        journal_.add("launch " + arguments.back());
        calls.push_back({bundle, arguments, std::move(completion)});
    }

    // In launch order. Another launch can reallocate this vector, so references into it don't last
    // across one.
    std::vector<Call> calls;

private:
    Journal& journal_;
};

class FakeProcessWatch final : public ProcessWatch {
public:
    // Acts on the owner's lists by process number, so it must not outlive the FakeProcessWatch
    // that made it.
    class FakeHandle final : public Handle {
    public:
        FakeHandle(FakeProcessWatch& owner, int process) : owner_(owner), process_(process) {}
        ~FakeHandle() override { cancel(); }
        // Harmless when the watch has already fired, since erasing an absent key does nothing.
        // Watches are keyed by process, so a second watch on the same number replaces the first
        // callback and cancelling either handle removes it.
        void cancel() override { owner_.watches_.erase(process_); }
        [[nodiscard]] bool stopped() const override { return owner_.stopped.contains(process_); }
        void resume() override { owner_.resumed.push_back(process_); }
        void kill() override { owner_.killed.push_back(process_); }

    private:
        FakeProcessWatch& owner_;
        int process_;
    };

    [[nodiscard]] std::unique_ptr<Handle> watch(int process,
                                                std::function<void()> exited) override {
        // A process listed as gone gets no handle and its callback is dropped without being
        // called.
        if (gone.contains(process)) return nullptr;
        watches_[process] = std::move(exited);
        return std::make_unique<FakeHandle>(*this, process);
    }

    // The process ends: its watch fires once.
    void exit(int process) {
        auto found = watches_.find(process);
        if (found == watches_.end()) return;
        // The callback is moved out and its entry erased before the call, because it may destroy
        // the handle, which erases from the same map, or watch the process again. Called in place,
        // it could be destroyed while running.
        auto exited = std::move(found->second);
        watches_.erase(found);
        exited();
    }
    [[nodiscard]] bool watching(int process) const { return watches_.contains(process); }

    // Filled by tests only; exit does not add to it, so a process that exited can be watched
    // again.
    std::set<int> gone;
    // Processes that are stopped now, and every kill asked for, in order.
    std::set<int> stopped;
    std::vector<int> killed;
    // Every resumption asked for, in order; a resumed process stays stopped unless told.
    std::vector<int> resumed;

private:
    std::map<int, std::function<void()>> watches_;
};

class FakeDevices final : public Devices {
public:
    explicit FakeDevices(Journal& journal) : journal_(journal) {}
    void setChanged(Changed callback) override { changed = std::move(callback); }
    void start() override {
        journal_.add("devices start");
        read();
    }
    // Reports at once, inside the call, and start goes through here too: setChanged has to come
    // first. Stopping does not silence later reads.
    void read() override { changed(line); }
    void stop() override { journal_.add("devices stop"); }

    Changed changed;
    std::string line = "Wireless Mouse";

private:
    Journal& journal_;
};

class FakeWorkspace final : public DesktopSession {
public:
    explicit FakeWorkspace(Journal& journal) : journal_(journal) {}
    [[nodiscard]] std::optional<std::string> frontmost() const override {
        // Even this query is journaled. It compiles in a const method because constness does not
        // reach through the reference member.
        journal_.add("frontmost");
        return front;
    }
    void setHandlers(std::function<void()> spaceChanged, std::function<void()> activated) override {
        space = std::move(spaceChanged);
        activation = std::move(activated);
    }
    void start() override { journal_.add("workspace start"); }
    void stop() override { journal_.add("workspace stop"); }
    [[nodiscard]] std::string problem() const override { return why; }
    // The main program performs and opens nothing through the desktop: each is journaled.
    void perform(DesktopAction, Completion done) override {
        journal_.add("desktop command");
        // The completion runs before perform returns, so callers see the answer inside their own
        // call.
        done("not here");
    }
    bool open(const std::string& location) override {
        journal_.add("open " + location);
        return false;
    }
    void openApplication(const std::string& location, Completion done) override {
        journal_.add("open " + location);
        done("not here");
    }
    void launchOverview(WindowOverview, Completion done) override {
        journal_.add("overview");
        done("not here");
    }

    std::optional<std::string> front;
    std::string why;
    // Tests call this and `activation` directly to play the desktop's events; both are empty until
    // setHandlers.
    std::function<void()> space;
    std::function<void()> activation;

private:
    Journal& journal_;
};

// Sleep and wake happen when a test calls the stored handlers; start and stop only leave entries
// and do not gate them.
class FakeSleepWake final : public SleepWake {
public:
    explicit FakeSleepWake(Journal& journal) : journal_(journal) {}
    void setHandlers(std::function<void()> sleepingHandler,
                     std::function<void()> wokeHandler) override {
        sleeping = std::move(sleepingHandler);
        woke = std::move(wokeHandler);
    }
    void start() override { journal_.add("power start"); }
    void stop() override { journal_.add("power stop"); }

    std::function<void()> sleeping;
    std::function<void()> woke;

private:
    Journal& journal_;
};

class FakeLoginItem final : public LoginItem {
public:
    explicit FakeLoginItem(Journal& journal) : journal_(journal) {}
    [[nodiscard]] Status status() const override { return current; }
    [[nodiscard]] std::optional<std::string> enable() override {
        journal_.add("login enable");
        // A set failure is returned on each call and leaves the status unchanged until a test
        // clears it.
        if (failure) return failure;
        current = afterEnable;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::string> disable() override {
        journal_.add("login disable");
        if (failure) return failure;
        current = Status::notRegistered;
        return std::nullopt;
    }
    void openSettings() override { journal_.add("login settings"); }

    Status current = Status::notRegistered;
    // The status a successful enable leads to; set it to something else to play a registration
    // that succeeds without becoming enabled.
    Status afterEnable = Status::enabled;
    std::optional<std::string> failure;

private:
    Journal& journal_;
};

class FakeDock final : public DockPolicy {
public:
    explicit FakeDock(Journal& journal) : journal_(journal) {}
    void apply(bool regular) override { journal_.add(regular ? "dock regular" : "dock accessory"); }

private:
    Journal& journal_;
};

class FakeAccessibility final : public AccessibilitySettings {
public:
    explicit FakeAccessibility(Journal& journal) : journal_(journal) {}
    void open() override { journal_.add("accessibility settings"); }
    [[nodiscard]] std::optional<std::string> problem() const override { return missing; }
    [[nodiscard]] std::vector<std::string> commands() const override { return fixes; }
    [[nodiscard]] std::string about() const override { return session; }

    std::optional<std::string> missing;
    std::vector<std::string> fixes;
    std::string session;

private:
    Journal& journal_;
};

// Shows nothing and returns the prepared answers at once. They are unset by default, which gives
// the caller no path, and they stay in force for repeated calls.
class FakeDialogs final : public FileDialogs {
public:
    explicit FakeDialogs(Journal& journal) : journal_(journal) {}
    [[nodiscard]] std::optional<std::string> saveJson(const std::string& name) override {
        journal_.add("save dialog " + name);
        return saveAnswer;
    }
    [[nodiscard]] std::optional<std::string> openJson() override {
        journal_.add("open dialog json");
        return openAnswer;
    }
    [[nodiscard]] std::optional<std::string> openApplication(
        const std::string& folder, const std::vector<std::string>& running) override {
        journal_.add("open dialog application " + folder);
        offered = running;
        return applicationAnswer;
    }

    std::optional<std::string> saveAnswer;
    std::optional<std::string> openAnswer;
    std::optional<std::string> applicationAnswer;
    // The applications seen in front that the last application dialog offered.
    std::vector<std::string> offered;

private:
    Journal& journal_;
};

class FakeFileManager final : public FileManager {
public:
    explicit FakeFileManager(Journal& journal) : journal_(journal) {}
    void reveal(const std::string& path) override { journal_.add("reveal " + path); }

private:
    Journal& journal_;
};

}  // namespace vostrel::testing
