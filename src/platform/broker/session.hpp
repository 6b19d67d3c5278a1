#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vostrel::broker {

// Whether a process's logind session is the one in front on its seat, from the files logind
// keeps under /run/systemd (those sd-login reads): no other user or VT is in front, and it is
// not a session without a seat (ssh, cron).

// The session of a process from its /proc/PID/cgroup: "…/session-<id>.scope".
[[nodiscard]] std::optional<std::string> sessionOfCgroup(std::string_view cgroup);
// The user's graphical session from /run/systemd/users/<uid>: "DISPLAY=<id>", for a process
// that runs outside its session (an application the desktop started as a user service).
[[nodiscard]] std::optional<std::string> displayOfUser(std::string_view user);
// Whether /run/systemd/sessions/<id> says the session is active on a seat.
[[nodiscard]] bool activeOnSeat(std::string_view session);

// Where logind keeps its state; watched for changes of the session in front.
inline constexpr const char* sessionsFolder = "/run/systemd/sessions";
inline constexpr const char* usersFolder = "/run/systemd/users";

// The verdict for this process now. True where logind does not run: there is no session to
// follow, and no other user to keep out.
[[nodiscard]] bool sessionInFront();

// Reports changes of logind's state through a descriptor that becomes readable; none where
// logind does not run. `drain` empties it.
[[nodiscard]] int watchSessions();
void drainSessionWatch(int fd);

}  // namespace vostrel::broker
