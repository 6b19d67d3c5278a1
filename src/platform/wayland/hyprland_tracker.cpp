#include "platform/wayland/hyprland_tracker.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace vostrel::wayland {
namespace {

// Bounds what is kept of a line whose end has not arrived: 65536 bytes.
constexpr std::size_t longestLine = 1 << 16;

bool isSocket(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

HyprlandTracker::HyprlandTracker(std::vector<std::string> folders, AppIdResolver resolve)
    : FocusTracker(std::move(resolve)), folders_(std::move(folders)) {}

std::vector<std::string> HyprlandTracker::folders(const std::string& runtimeDir,
                                                  const std::string& signature) {
    std::vector<std::string> found;
    if (!runtimeDir.empty()) found.push_back(runtimeDir + "/hypr/" + signature);
    found.push_back("/tmp/hypr/" + signature);
    return found;
}

void HyprlandTracker::start() {
    if (events_.open()) return;
    std::string folder;
    for (const auto& candidate : folders_)
        if (isSocket(candidate + "/.socket2.sock")) {
            folder = candidate;
            break;
        }
    if (folder.empty()) {
        fail("Hyprland's event socket was not found.");
        return;
    }
    // Remembered for dispatch(), which refuses every command while this is empty. stop() does not
    // clear it.
    folder_ = folder;
    if (auto error = events_.connect(folder + "/.socket2.sock")) {
        fail("Hyprland's event socket could not be reached (" + *error + ").");
        return;
    }
    clearProblem();
    events_.watch([this](std::string& buffer) { received(buffer); },
                  [this] {
                      fail("Hyprland closed its event socket.");
                      report(std::nullopt);
                  });
    // Subscribed first, so an activation during the question is not lost; an answer that
    // comes too late is only missing until the next activation.
    using namespace std::chrono_literals;
    auto answer = askOnce(folder + "/.socket.sock", "j/activewindow", 300ms);
    if (!answer) return;
    // With exceptions turned off, malformed text gives a discarded value, which is no object, so
    // the check below covers bad JSON too.
    auto json = nlohmann::json::parse(*answer, nullptr, false);
    if (!json.is_object()) return;
    auto name = json.find("class");
    report(name != json.end() && name->is_string() ? std::optional(name->get<std::string>())
                                                   : std::nullopt);
}

bool HyprlandTracker::dispatch(const std::string& command) const {
    using namespace std::chrono_literals;
    if (folder_.empty()) return false;
    auto answer = askOnce(folder_ + "/.socket.sock", "dispatch " + command, 500ms);
    return answer && *answer == "ok";
}

void HyprlandTracker::perform(DesktopAction action, Completion done) {
    performAtOnce(*this, action, done, "Hyprland did not take the command.");
}

void HyprlandTracker::stop() {
    events_.close();
}

// Takes the complete lines and leaves the rest for the next read. With "a>>1\nb>>2\nc" line() runs
// twice, begin ends at 10, and "c" stays in the buffer.
void HyprlandTracker::received(std::string& buffer) {
    std::size_t begin = 0;
    for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', begin)) {
        line(buffer.substr(begin, end - begin));
        begin = end + 1;
        // Whoever hears line()'s report may stop the tracker. That empties this same buffer, so
        // begin no longer describes it.
        if (!events_.open()) return;
    }
    buffer.erase(0, begin);
    if (buffer.size() > longestLine) buffer.clear();
}

void HyprlandTracker::line(const std::string& text) {
    const auto separator = text.find(">>");
    if (separator == std::string::npos) return;
    const std::string event = text.substr(0, separator);
    const std::string data = text.substr(separator + 2);
    // activewindow>>CLASS,TITLE: the title may hold commas, the class does not.
    if (event == "activewindow") report(data.substr(0, data.find(',')));
    // activewindowv2>>ADDRESS, empty when no window is active; the class came just before.
    else if (event == "activewindowv2" && (data.empty() || data == ","))
        report(std::nullopt);
    // workspace>>NAME: the focused monitor shows another workspace.
    else if (event == "workspace" && desktopChanged)
        desktopChanged();
}

}  // namespace vostrel::wayland
