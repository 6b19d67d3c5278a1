// vostrel-input: the input broker. Installed root:input 2755, it is what may reach the input
// devices: it starts Vostrel Mouse from beside itself, and serves it, over one socket, a
// mouse's event node read only, /dev/uinput and the modifiers held on the keyboards, whose
// descriptors never leave it. It ends when the engine does.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/broker/server.hpp"
#include "platform/broker/start.hpp"
#include "platform/broker/udev_devices.hpp"

extern char** environ;

namespace {

int refuse(const char* why) {
    std::fprintf(stderr, "vostrel-input: %s\n", why);
    return 126;
}

[[noreturn]] void runEngine(const std::string& engine, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, int socket) {
    // The engine finds the link at descriptor 3, the only one it inherits beyond 0 to 2.
    if (socket == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(socket, 3) != 3) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<std::string> words{"Vostrel Mouse", "--broker=3"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    ::execve(engine.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    // The kernel's secure-exec rules already keep the loader's variables out and the process
    // undumpable; this says so whatever the system's suid_dumpable.
    if (::prctl(PR_SET_DUMPABLE, 0) != 0) return refuse("cannot make itself undumpable");
    if (!vostrel::broker::fillStandardDescriptors()) return refuse("cannot open /dev/null");
    // Nothing the caller left open is passed on.
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) return refuse("cannot close descriptors");

    const auto arguments =
        vostrel::broker::engineArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments) return refuse("usage: vostrel-input [--input=x11|evdev] --vostrel PID UUID");
    char self[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, PATH_MAX);
    if (length <= 0) return refuse("cannot find itself");
    const auto engine = vostrel::broker::trustedEngine(std::string(self, static_cast<std::size_t>(length)),
                                                       vostrel::broker::linkStatus);
    if (!engine)
        return refuse("Vostrel Mouse is not beside it in folders only root may change");
    const auto environment = vostrel::broker::allowedEnvironment(environ);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return refuse("cannot make its socket");
    const pid_t child = ::fork();
    if (child < 0) return refuse("cannot start Vostrel Mouse");
    if (child == 0) {
        ::close(pair[0]);
        runEngine(*engine, *arguments, environment, pair[1]);
    }
    ::close(pair[1]);
    {
        const auto devices = vostrel::broker::machineDevices();
        (void)vostrel::broker::serve(pair[0], *devices);
    }
    ::close(pair[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
