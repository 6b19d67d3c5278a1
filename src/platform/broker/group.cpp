#include "platform/broker/group.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vostrel::broker {

bool endWithParent() {
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return false;
    // A parent that went before the signal was asked for leaves the process to another.
    return ::getppid() == parent && parent != 1;
}

bool dropGroup() {
    const gid_t user = ::getgid();
    gid_t real = 0, effective = 0, saved = 0;
    if (::getresgid(&real, &effective, &saved) != 0) return false;
    const gid_t held = effective != user ? effective : saved;
    if (::setresgid(user, user, user) != 0) return false;
    if (::getresgid(&real, &effective, &saved) != 0) return false;
    if (real != user || effective != user || saved != user) return false;
    // Root could take any group back; anyone else must now be refused it.
    return held == user || ::geteuid() == 0 || ::setegid(held) != 0;
}

}  // namespace vostrel::broker
