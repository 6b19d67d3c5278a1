/*
 * Follows the focused window over sway's IPC socket. start() connects, subscribes and asks for the
 * tree; received() cuts the incoming bytes into messages, and handle() turns each into a report of
 * an application or of none. Commands do not use that stream: command() opens a connection of its
 * own, so its reply cannot mix with the events. Trouble on the stream ends in fail() with a
 * sentence on the cause.
 */
#include "platform/wayland/sway_tracker.hpp"

#include <nlohmann/json.hpp>

#include <cstring>

namespace vostrel::wayland {
namespace {

constexpr char magic[] = "i3-ipc";
// Without the terminating zero, which is not sent: 7 − 1 = 6 bytes.
constexpr std::size_t magicSize = sizeof magic - 1;
// After the magic come two 32-bit numbers, the payload's size and the message type: 14 bytes in
// all.
constexpr std::size_t headerSize = magicSize + 8;
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t subscribe = 2;
constexpr std::uint32_t getTree = 4;
// Events have the top bit of the type set; a reply repeats the type of its request.
constexpr std::uint32_t workspaceEvent = 0x80000000;
constexpr std::uint32_t windowEvent = 0x80000003;
// A tree of thousands of windows stays far below this; more is not sway talking.
constexpr std::uint32_t largest = 64u << 20;

std::string message(std::uint32_t type, const std::string& payload) {
    std::string bytes(magic, magicSize);
    // The protocol uses the host's byte order, so both numbers go out as they lie in memory. The
    // size leaves out the header: the subscription's 22 bytes of JSON make a message of 36.
    const auto size = static_cast<std::uint32_t>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&size), 4);
    bytes.append(reinterpret_cast<const char*>(&type), 4);
    return bytes + payload;
}

// The application of a container: its Wayland app_id, or the class of an X11 window.
std::optional<std::string> applicationOf(const nlohmann::json& node) {
    // An X11 window has a null app_id, which falls through to its class, as an empty one does.
    if (auto id = node.find("app_id");
        id != node.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
        return id->get<std::string>();
    if (auto properties = node.find("window_properties");
        properties != node.end() && properties->is_object()) {
        if (auto name = properties->find("class"); name != properties->end() && name->is_string())
            return name->get<std::string>();
    }
    return std::nullopt;
}

// The focused window of the tree, if any: the node with "focused" set that is a window.
const nlohmann::json* focusedWindow(const nlohmann::json& node) {
    if (!node.is_object()) return nullptr;
    // Focus can also rest on a workspace, which has neither key; the search then goes on below it.
    if (node.value("focused", false) && (node.contains("app_id") || node.contains("window")))
        return &node;
    // Floating windows are not among "nodes", so both lists are searched, depth first.
    for (const char* children : {"nodes", "floating_nodes"}) {
        auto list = node.find(children);
        if (list == node.end() || !list->is_array()) continue;
        for (const auto& child : *list)
            if (const auto* found = focusedWindow(child)) return found;
    }
    return nullptr;
}

}  // namespace

SwayTracker::SwayTracker(std::string socketPath, AppIdResolver resolve)
    : FocusTracker(std::move(resolve)), path_(std::move(socketPath)) {}

void SwayTracker::start() {
    // A second call on an open stream does nothing, so there is never a second subscription.
    if (stream_.open()) return;
    if (auto error = stream_.connect(path_)) {
        fail("sway's IPC socket could not be reached (" + *error + ").");
        return;
    }
    // Events follow the subscription's reply, and the tree's reply follows both in order,
    // so no focus change between the two is lost.
    if (!stream_.send(message(subscribe, R"(["window","workspace"])")) ||
        !stream_.send(message(getTree, ""))) {
        stream_.close();
        fail("sway's IPC socket did not take a request.");
        return;
    }
    clearProblem();
    stream_.watch([this](std::string& buffer) { received(buffer); },
                  [this] {
                      // With the connection gone the focus is unknown, so the last application
                      // must not stay reported.
                      fail("sway closed its IPC connection.");
                      report(std::nullopt);
                  });
}

bool SwayTracker::command(const std::string& text) const {
    using namespace std::chrono_literals;
    // sway answers and keeps the connection: read one reply, not to the end of the stream.
    SocketStream stream;
    // connect() returns an error, so a value there means failure.
    if (stream.connect(path_) || !stream.send(message(runCommand, text))) return false;
    // Header and payload are read apart, because the payload's length is known only from the
    // header; each read has its own 500 ms.
    auto reply = stream.receive(headerSize, 500ms);
    if (!reply || reply->compare(0, magicSize, magic) != 0) return false;
    std::uint32_t size;
    std::memcpy(&size, reply->data() + magicSize, 4);
    if (size > largest) return false;
    auto payload = stream.receive(size, 500ms);
    if (!payload) return false;
    // Parsing without exceptions: malformed text gives a discarded value, which is no array.
    auto json = nlohmann::json::parse(*payload, nullptr, false);
    if (!json.is_array()) return false;
    // One text may hold several commands, with one result for each; a single refusal fails the
    // whole.
    for (const auto& result : json)
        if (!result.is_object() || !result.value("success", false)) return false;
    return true;
}

void SwayTracker::perform(DesktopAction action, Completion done) {
    performAtOnce(*this, action, done, "sway did not take the command.");
}

void SwayTracker::stop() {
    stream_.close();
}

void SwayTracker::received(std::string& buffer) {
    // One read may bring several messages or part of one. Whole ones are handled in turn, and an
    // unfinished rest stays in the buffer for the next call.
    while (buffer.size() >= headerSize) {
        if (buffer.compare(0, magicSize, magic) != 0) {
            stream_.close();
            fail("sway's IPC socket sent something that is not IPC.");
            return;
        }
        std::uint32_t size, type;
        std::memcpy(&size, buffer.data() + magicSize, 4);
        std::memcpy(&type, buffer.data() + magicSize + 4, 4);
        // Checked before waiting for the payload, or a nonsense size would keep the buffer growing
        // towards 4 GiB.
        if (size > largest) {
            stream_.close();
            fail("sway's IPC socket sent something that is not IPC.");
            return;
        }
        if (buffer.size() < headerSize + size) return;
        std::string payload = buffer.substr(headerSize, size);
        buffer.erase(0, headerSize + size);
        handle(type, payload);
        // A refused subscription closes the stream inside handle(); what is left in the buffer is
        // then not handled.
        if (!stream_.open()) return;
    }
}

void SwayTracker::handle(std::uint32_t type, const std::string& payload) {
    auto json = nlohmann::json::parse(payload, nullptr, false);
    // The size in the header already marked where this message ends, so a malformed payload is
    // dropped alone and the stream goes on.
    if (json.is_discarded()) return;
    if (type == subscribe) {
        if (!json.is_object() || !json.value("success", false)) {
            stream_.close();
            fail("sway refused to report window focus.");
        }
        return;
    }
    if (type == getTree) {
        const auto* focused = focusedWindow(json);
        // The pointer leads into json, so the identifier is copied out while json still lives.
        report(focused ? applicationOf(*focused) : std::nullopt);
        return;
    }
    if (type == workspaceEvent && json.is_object()) {
        if (json.value("change", "") == "focus" && desktopChanged) desktopChanged();
        return;
    }
    if (type != windowEvent || !json.is_object()) return;
    const std::string change = json.value("change", "");
    auto container = json.find("container");
    if (container == json.end() || !container->is_object()) return;
    // A focus event names the new window. A close counts only if the closed window had the focus;
    // closing one in the background leaves the report as it is.
    if (change == "focus")
        report(applicationOf(*container));
    else if (change == "close" && container->value("focused", false))
        report(std::nullopt);
}

}  // namespace vostrel::wayland
