/*
 * Works out from logind's files whether this process's session is the active one on a seat.
 * sessionInFront takes the session id from the process's cgroup, or else from the user's file, and
 * then reads that session's state. An unreadable file counts as empty, and a missing id or state
 * as not in front. The watch only signals that something changed, so the caller must ask
 * sessionInFront again.
 */
#include "platform/broker/session.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vostrel::broker {
namespace {

// Ids become part of a path under sessionsFolder, so slashes and dots are refused and cannot lead
// out of that folder.
bool plainId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// The key must fill the line up to '=': for "ACTIVE", the line "ACTIVE=1" gives "1" and
// "ACTIVE_X=1" nothing. The first match wins.
std::optional<std::string> value(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

// The file's text, empty when it cannot be read. Read without streams, which would make the
// broker carry their machinery.
std::string contents(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return text;
    char buffer[4096];
    // The size is tested before each read, so the text can end slightly above 65536 bytes.
    for (ssize_t got; text.size() < 65536 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

}  // namespace

std::optional<std::string> sessionOfCgroup(std::string_view cgroup) {
    constexpr std::string_view prefix = "/session-";
    constexpr std::string_view suffix = ".scope";
    std::size_t at = 0;
    // "/user.slice/session-3.scope" gives "3". "/session-3.scope.d" is passed over, and the search
    // goes on after that prefix.
    while ((at = cgroup.find(prefix, at)) != std::string_view::npos) {
        at += prefix.size();
        const std::size_t end = cgroup.find(suffix, at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view id = cgroup.substr(at, end - at);
        const std::size_t after = end + suffix.size();
        // The scope must end its path component.
        if (plainId(id) && (after == cgroup.size() || cgroup[after] == '/' || cgroup[after] == '\n'))
            return std::string(id);
    }
    return std::nullopt;
}

std::optional<std::string> displayOfUser(std::string_view user) {
    auto id = value(user, "DISPLAY");
    if (!id || !plainId(*id)) return std::nullopt;
    return id;
}

bool activeOnSeat(std::string_view session) {
    const auto seat = value(session, "SEAT");
    return value(session, "ACTIVE") == "1" && seat && !seat->empty();
}

bool sessionInFront() {
    struct stat folder {};
    if (::stat("/run/systemd/seats", &folder) != 0) return true;
    auto id = sessionOfCgroup(contents("/proc/self/cgroup"));
    if (!id) id = displayOfUser(contents(std::string(usersFolder) + "/" + std::to_string(::getuid())));
    return id && activeOnSeat(contents(std::string(sessionsFolder) + "/" + *id));
}

int watchSessions() {
    struct stat folder {};
    if (::stat("/run/systemd/seats", &folder) != 0) return -1;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -1;
    // logind writes each state file anew and renames it into place.
    constexpr std::uint32_t changes = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE;
    // Both folders are needed, since sessionInFront may read the user's file as well as the
    // session's.
    if (::inotify_add_watch(fd, sessionsFolder, changes) < 0 ||
        ::inotify_add_watch(fd, usersFolder, changes) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void drainSessionWatch(int fd) {
    alignas(inotify_event) char buffer[4096];
    // Needs the non-blocking descriptor watchSessions makes: read then fails once the queue is
    // empty, which ends the loop, where a blocking one would wait. The events themselves are
    // discarded.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace vostrel::broker
