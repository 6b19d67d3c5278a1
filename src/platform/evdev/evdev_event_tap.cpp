#include "platform/evdev/evdev_event_tap.hpp"

#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/evdev/buttons.hpp"
#include "platform/evdev/frame_filter.hpp"
#include "platform/evdev/input_nodes.hpp"
#include "platform/evdev/uinput.hpp"

namespace vostrel::evdev {
namespace {

using namespace std::chrono_literals;

// Nanoseconds on the clock that openMouse selects for the event nodes, so the result can be
// compared with eventTime.
std::uint64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The kernel gives seconds and microseconds: 2 s and 5 µs become 2,000,005,000 ns.
std::uint64_t eventTime(const input_event& event) {
    return static_cast<std::uint64_t>(event.input_event_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(event.input_event_usec) * 1'000u;
}

// Only value 1 is a press; 0 is a release and 2 a repeat. Motion, wheel and release reports
// therefore spare deliver the reading of the keyboards.
bool framePresses(const std::vector<Event>& frame) {
    return std::any_of(frame.begin(), frame.end(), [](const Event& event) {
        return event.type == EV_KEY && event.value == 1 && systemButton(event.code);
    });
}

}  // namespace

// One of the user's mice: its node read through libevdev, and once grabbed, its clone.
struct Mouse {
    std::string devnode;
    std::string name;
    int fd = -1;
    libevdev* device = nullptr;
    // Null until attach succeeds; until then write sends nothing.
    std::unique_ptr<Uinput> clone;
    FrameFilter filter;
    // The events of the report still being read. deliver empties it at each SYN_REPORT, and read
    // empties it when events were lost.
    std::vector<Event> frame;
    std::vector<input_event> out;  // reused for each write to the clone
    // Events stamped before the grab reached the applications already.
    std::uint64_t grabbedAt = 0;

    Mouse() = default;
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;
    ~Mouse() {
        // Readers lose what they have not read once a device is gone: the releases are given
        // a moment to be read.
        if (release()) std::this_thread::sleep_for(20ms);
        // attach keeps a clone only if the grab succeeded, so having one means there is a grab to
        // end. The descriptor is closed last because libevdev works on it but does not own it.
        if (device && clone) libevdev_grab(device, LIBEVDEV_UNGRAB);
        clone.reset();
        if (device) libevdev_free(device);
        if (fd >= 0) ::close(fd);
    }

    // A state that cannot be read counts as no button held, so a mouse that stops answering does
    // not stay in the waiting list.
    [[nodiscard]] bool holdsButton() const {
        auto keys = keysDown(fd);
        return keys && evdev::holdsButton(*keys);
    }

    void write(const std::vector<Event>& events) {
        if (!clone || events.empty()) return;
        out.clear();
        for (const auto& event : events)
            out.push_back(inputEvent(event.type, event.code, event.value));
        clone->write(out);
    }

    // Lets go of every button down on the clone; whether there was any.
    bool release() {
        const auto releases = filter.releaseAll();
        write(releases);
        return !releases.empty();
    }
};

namespace {

std::unique_ptr<Mouse> openMouse(const InputNode& node, InputAccess& access) {
    auto mouse = std::make_unique<Mouse>();
    mouse->devnode = node.devnode;
    mouse->name = node.name;
    mouse->fd = access.openMouse(node.devnode).release();
    if (mouse->fd < 0) return nullptr;
    int clock = CLOCK_MONOTONIC;
    (void)ioctl(mouse->fd, EVIOCSCLOCKID, &clock);
    if (libevdev_new_from_fd(mouse->fd, &mouse->device) < 0) {
        mouse->device = nullptr;
        return nullptr;
    }
    return mouse;
}

// busy is kept apart because another program's grab makes start fail, whereas a mouse that merely
// failed is left out.
enum class Attach { grabbed, busy, failed };

// The clone first, so the pointer never stops, then the grab.
Attach attach(Mouse& mouse, InputAccess& access) {
    mouse.clone = Uinput::create(access.openUinput(), mouse.device, clonePhys);
    if (!mouse.clone) return Attach::failed;
    mouse.grabbedAt = monotonicNow();
    const int grabbed = libevdev_grab(mouse.device, LIBEVDEV_GRAB);
    if (grabbed < 0) {
        mouse.clone.reset();
        return grabbed == -EBUSY ? Attach::busy : Attach::failed;
    }
    return Attach::grabbed;
}

}  // namespace

struct EvdevEventTap::Session {
    explicit Session(InputAccess& devices) : access(devices) {}

    Handler handler;
    InputAccess& access;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    // The kernel's own notices, which come before udev has run any rule: another package's
    // slow rule for every new device then does not hold a new mouse up.
    udev_monitor* kernel = nullptr;
    // Mice the kernel announced that could not be opened yet, as udev had not given the node
    // its owner and mode: tried again when a node's attributes change, for a while.
    struct Announced {
        InputNode node;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Announced> announcedNodes;
    int nodes = -1;  // inotify on /dev/input
    int wake = -1;
    std::atomic<bool> stopping{false};
    std::vector<std::unique_ptr<Mouse>> mice;     // grabbed
    std::vector<std::unique_ptr<Mouse>> waiting;  // holding a button, not yet grabbed
    std::atomic<int>* grabbed = nullptr;
    Followed* followed = nullptr;
    // The tap thread's copy of the followed buttons, and how many changes it has seen.
    ButtonSet following;
    std::uint64_t followingChanges = 0;

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        // Releases first, then the grabs end, then the clones go (Mouse's destructor).
        mice.clear();
        waiting.clear();
        if (grabbed) *grabbed = 0;
        if (monitor) udev_monitor_unref(monitor);
        if (kernel) udev_monitor_unref(kernel);
        if (nodes >= 0) ::close(nodes);
        if (context) udev_unref(context);
        if (wake >= 0) ::close(wake);
    }

    // A mouse plugged in while start is listing can appear both in the list and as an "add" event;
    // this keeps it from being opened twice.
    [[nodiscard]] bool known(const std::string& devnode) const {
        auto same = [&](const std::unique_ptr<Mouse>& mouse) { return mouse->devnode == devnode; };
        return std::any_of(mice.begin(), mice.end(), same) ||
               std::any_of(waiting.begin(), waiting.end(), same);
    }

    void count() { *grabbed = static_cast<int>(mice.size()); }

    // Grabs a mouse, or keeps it waiting while it holds a button. Gives whether it was busy.
    bool add(std::unique_ptr<Mouse> mouse) {
        if (mouse->holdsButton()) {
            waiting.push_back(std::move(mouse));
            return false;
        }
        switch (attach(*mouse, access)) {
            case Attach::grabbed:
                mice.push_back(std::move(mouse));
                count();
                return false;
            case Attach::busy:
                return true;
            case Attach::failed:
                return false;
        }
        return false;
    }

    void notice(Mouse& mouse) {
        (void)swallowed(handler, MouseEventType::tapDisabledByTimeout, MouseEvent{});
        (void)mouse.release();
        mouse.filter.forgetSwallowed();
    }

    void deliver(Mouse& mouse) {
        const Event& report = mouse.frame.back();
        if (report.time < mouse.grabbedAt) {
            mouse.frame.clear();
            return;
        }
        if (framePresses(mouse.frame)) {
            mouse.filter.follow(followedNow());
            const std::uint64_t flags = access.heldModifiers();
            const HeldNow held(flags);
            mouse.write(mouse.filter.frame(mouse.frame, flags, handler));
        } else {
            mouse.write(mouse.filter.frame(mouse.frame, 0, handler));
        }
        mouse.frame.clear();
    }

    const ButtonSet& followedNow() {
        const std::uint64_t changes = followed->changes.load(std::memory_order_acquire);
        if (changes != followingChanges) {
            std::lock_guard lock(followed->mutex);
            following = followed->buttons;
            followingChanges = changes;
        }
        return following;
    }

    // Reads what the mouse has; false once it is gone.
    bool read(Mouse& mouse) {
        for (;;) {
            input_event event{};
            int rc = libevdev_next_event(mouse.device, LIBEVDEV_READ_FLAG_NORMAL, &event);
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                mouse.frame.push_back({event.type, event.code, event.value, eventTime(event)});
                if (event.type == EV_SYN && event.code == SYN_REPORT) deliver(mouse);
                continue;
            }
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were lost: what is down is no longer known.
                mouse.frame.clear();
                notice(mouse);
                // These catch-up events bring libevdev's own state up to date and are not passed
                // on, so a button held through the loss is not pressed anew on the clone.
                while (rc == LIBEVDEV_READ_STATUS_SYNC)
                    rc = libevdev_next_event(mouse.device, LIBEVDEV_READ_FLAG_SYNC, &event);
                continue;
            }
            // Nothing more to read for now. Any other error, such as -ENODEV after unplugging,
            // counts as the mouse being gone, and run then drops it.
            if (rc == -EAGAIN) return true;
            notice(mouse);
            return false;
        }
    }

    void arrived(udev_device* device) {
        auto node = inputNode(device);
        if (!node) return;
        const std::string_view action =
            udev_device_get_action(device) ? udev_device_get_action(device) : "";
        if (action != "add") return;
        // udev's word, its hardware database's included, wins over the capabilities.
        if (!isUserMouse(node->marks())) return forget(node->devnode);
        if (known(node->devnode)) return;
        if (auto mouse = openMouse(*node, access)) (void)add(std::move(mouse));
    }

    // A node the kernel has just made: served at once when its capabilities make it a mouse
    // and it can be opened yet; else udev's notice, after its rules, brings it.
    void announced(udev_device* device) {
        const char* action = udev_device_get_action(device);
        if (!action || std::string_view(action) != "add") return;
        auto node = announcedNode(device);
        if (!node || !isUserMouse(node->marks()) || known(node->devnode)) return;
        if (auto mouse = openMouse(*node, access)) return (void)add(std::move(mouse));
        // udev's notice brings it in the end; a slow rule of another package holds that up.
        constexpr auto patience = std::chrono::seconds(10);
        if (nodes >= 0)
            announcedNodes.push_back(
                {std::move(*node), std::chrono::steady_clock::now() + patience});
    }

    // A node's owner, mode or access list changed: the announced mice are tried again.
    void nodesChanged() {
        char buffer[4096];
        while (::read(nodes, buffer, sizeof buffer) > 0) {
        }
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(announcedNodes, [&](const Announced& announced) {
            if (known(announced.node.devnode) || now > announced.until) return true;
            auto mouse = openMouse(announced.node, access);
            if (!mouse) return false;
            (void)add(std::move(mouse));
            return true;
        });
    }

    void forget(const std::string& devnode) {
        auto same = [&](const std::unique_ptr<Mouse>& mouse) { return mouse->devnode == devnode; };
        std::erase_if(waiting, same);
        if (std::erase_if(mice, same) > 0) count();
    }

    void admitWaiting() {
        for (auto it = waiting.begin(); it != waiting.end();) {
            if ((*it)->holdsButton()) {
                ++it;
                continue;
            }
            auto mouse = std::move(*it);
            it = waiting.erase(it);
            if (attach(*mouse, access) == Attach::grabbed) {
                mice.push_back(std::move(mouse));
                count();
            }
        }
    }
};

EvdevEventTap::EvdevEventTap(std::chrono::milliseconds settle, InputAccess& access)
    : settle_(settle), access_(access) {}

EvdevEventTap::~EvdevEventTap() {
    stop();
}

bool EvdevEventTap::running() const {
    return running_.load();
}

std::string EvdevEventTap::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool EvdevEventTap::start(Handler handler) {
    if (running_) return true;
    auto fail = [this](std::string text) {
        std::lock_guard lock(mutex_);
        error_ = std::move(text);
        return false;
    };
    if (!access_.openUinput()) return fail("Vostrel Mouse can’t write to /dev/uinput.");
    auto session = std::make_unique<Session>(access_);
    session->handler = std::move(handler);
    session->grabbed = &grabbed_;
    session->followed = &followed_;
    session->context = udev_new();
    session->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!session->context || session->wake < 0) return fail("Vostrel Mouse can’t watch the mice.");
    // Watching before listing, so that no mouse arrives unseen in between.
    session->monitor = inputMonitor(session->context, "udev");
    session->kernel = inputMonitor(session->context, "kernel");
    session->nodes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (session->nodes >= 0 && inotify_add_watch(session->nodes, "/dev/input", IN_ATTRIB) < 0) {
        ::close(session->nodes);
        session->nodes = -1;
    }
    const auto nodes = inputNodes(session->context);
    std::vector<std::unique_ptr<Mouse>> found;
    for (const auto& node : nodes)
        if (isUserMouse(node.marks()))
            if (auto mouse = openMouse(node, access_)) found.push_back(std::move(mouse));
    // A short, bounded wait for buttons held now to be let go of.
    const auto deadline = std::chrono::steady_clock::now() + settle_;
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(found.begin(), found.end(), [](const auto& m) { return m->holdsButton(); }))
        std::this_thread::sleep_for(5ms);
    for (auto& mouse : found) {
        const std::string name = mouse->name;
        if (session->add(std::move(mouse)))
            return fail("Another program holds the mouse “" + name +
                        "”, so Vostrel Mouse can’t watch it.");
    }
    {
        std::lock_guard lock(mutex_);
        error_.clear();
    }
    session_ = std::move(session);
    running_ = true;
    thread_ = std::thread([this, session = session_.get()] { run(*session); });
    return true;
}

void EvdevEventTap::run(Session& session) {
    while (!session.stopping) {
        std::vector<pollfd> fds;
        fds.push_back({session.wake, POLLIN, 0});
        fds.push_back({session.monitor ? udev_monitor_get_fd(session.monitor) : -1, POLLIN, 0});
        fds.push_back({session.kernel ? udev_monitor_get_fd(session.kernel) : -1, POLLIN, 0});
        fds.push_back({session.nodes, POLLIN, 0});
        for (const auto& mouse : session.mice) fds.push_back({mouse->fd, POLLIN, 0});
        // Mice that hold a button are looked at again until they hold none.
        const int timeout = session.waiting.empty() ? -1 : 10;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (session.stopping) break;
        // The mice that are gone, found in this round; fds follow the order of mice, which the
        // notices below may change, so they come after.
        std::vector<Mouse*> gone;
        constexpr std::size_t first = 4;
        for (std::size_t i = 0; i + first < fds.size() && i < session.mice.size(); ++i)
            if (fds[i + first].revents != 0 && !session.read(*session.mice[i]))
                gone.push_back(session.mice[i].get());
        if (!gone.empty()) {
            std::erase_if(session.mice, [&](const std::unique_ptr<Mouse>& mouse) {
                return std::find(gone.begin(), gone.end(), mouse.get()) != gone.end();
            });
            session.count();
        }
        if (fds[2].revents & POLLIN) {
            while (udev_device* device = udev_monitor_receive_device(session.kernel)) {
                session.announced(device);
                udev_device_unref(device);
            }
        }
        if (fds[3].revents & POLLIN) session.nodesChanged();
        if (fds[1].revents & POLLIN) {
            while (udev_device* device = udev_monitor_receive_device(session.monitor)) {
                session.arrived(device);
                udev_device_unref(device);
            }
            session.access.follow();
        }
        session.admitWaiting();
    }
}

void EvdevEventTap::follow(const ButtonSet& buttons) {
    std::lock_guard lock(followed_.mutex);
    followed_.buttons = buttons;
    followed_.changes.fetch_add(1, std::memory_order_release);
}

// Must not be called from the handler, which runs on the thread joined here. The flag is set
// before the wake-up, so the thread finds it set when poll returns; without the write, poll could
// sleep on with idle mice.
void EvdevEventTap::stop() {
    if (!session_) return;
    session_->stopping = true;
    const std::uint64_t one = 1;
    (void)!::write(session_->wake, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    session_.reset();
    running_ = false;
}

}  // namespace vostrel::evdev
