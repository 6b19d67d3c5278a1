#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/executor.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/wayland/focus_tracker.hpp"
#include "spin.hpp"

namespace vostrel::testing {

// The engine's executor on a Wayland desktop: a tracker as the session's desktop, as the
// engine program wires it. Keyboard events and the close button are counted, as with a desktop
// adapter neither may be used for the desktop's commands.
class DesktopRig {
public:
    explicit DesktopRig(std::unique_ptr<wayland::FocusTracker> tracker)
        : tracker_(std::move(tracker)) {
        executor_->error = [this](const std::string& text) { errors.push_back(text); };
        executor_->spaceRequested = [this](std::uint16_t code) { spaces.push_back(code); };
        tracker_->setHandlers({},
                              [this] { seen.push_back(tracker_->frontmost().value_or("(none)")); });
        tracker_->start();
    }
    ~DesktopRig() { tracker_->stop(); }

    void run(const std::string& preset) { executor_->run(Action::preset(preset)); }
    // Runs a preset the desktop cannot perform: the one failure it reports.
    [[nodiscard]] std::string refusal(const std::string& preset) {
        errors.clear();
        run(preset);
        spinUntil([&] { return !errors.empty(); }, std::chrono::milliseconds(3000));
        return errors.empty() ? "(none)" : errors.front();
    }

    [[nodiscard]] wayland::FocusTracker& tracker() { return *tracker_; }
    // Keyboard events and close-button presses asked of anything but the desktop.
    [[nodiscard]] int elsewhere() const { return elsewhere_; }

    std::vector<std::string> errors;
    std::vector<std::uint16_t> spaces;
    std::vector<std::string> seen;

private:
    class Elsewhere final : public EventSink, public Accessibility {
    public:
        explicit Elsewhere(int& count) : count_(count) {}

        std::uint64_t held() const override { return 0; }
        bool makes(std::uint16_t) const override { return true; }
        bool switchesSpaces() const override { return true; }
        void postChord(const std::vector<KeyEvent>&) override { ++count_; }
        void postPreset(std::string_view, const PresetEquivalent&) override { ++count_; }
        void switchDesktop(SpaceDirection) override { ++count_; }
        bool postMedia(MediaKey, bool) override { return true; }
        bool postClick(std::int64_t) override { return ++count_, true; }
        bool postScroll(ScrollDirection, std::int64_t) override { return ++count_, true; }

        bool closeFocusedWindow() override { return ++count_, false; }

    private:
        int& count_;
    };

    int elsewhere_ = 0;
    Elsewhere others_{elsewhere_};
    QtScheduler scheduler_;
    std::unique_ptr<wayland::FocusTracker> tracker_;
    std::shared_ptr<Executor> executor_ = Executor::create(scheduler_, others_, *tracker_, others_);
};

}  // namespace vostrel::testing
