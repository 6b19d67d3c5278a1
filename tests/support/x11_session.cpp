/*
 * Runs a private Xvfb, and on request openbox on it, so that tests get an X display of their own.
 * start() launches the server and learns its display number through a pipe. It then writes an
 * openbox configuration, starts openbox on that display and watches the root window for the
 * property a window manager sets there. Both children come from spawn() and end through
 * terminate(). stop() undoes whatever part of this was done, so start() calls it first and again
 * after a failure.
 */
#include "x11_session.hpp"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto startTimeout = 10s;

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// C linkage makes this the C library's own variable although it is declared inside a namespace.
extern "C" char** environ;

// fork and exec with stdin and stdout/stderr on /dev/null; keepFd stays open in the child.
// A non-empty display replaces DISPLAY in the child's environment.
pid_t spawn(const std::vector<std::string>& args, int keepFd = -1,
            const std::string& display = {}) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // The inherited DISPLAY is left out when a new one is given, as a lookup would otherwise find
    // the old entry first.
    for (char** entry = environ; *entry; ++entry)
        if (display.empty() || strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // Leave only the descriptors the server needs.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    // In a process group of its own, the child does not get the signals a terminal sends to the
    // test's group, such as Ctrl-C.
    setpgid(0, 0);
    execvpe(argv[0], argv.data(), envp.data());
    // The parent already has a valid pid when exec fails, so a missing program shows only as an
    // early exit. _exit skips the exit handlers and stream buffers copied from the parent.
    _exit(127);
}

// Asks with SIGTERM, allows 3 s, then uses SIGKILL, and reaps the child in either case. The pid is
// set to -1 at the end, so a second call does nothing.
void terminate(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 3s;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);  // waiting on a child's exit: there is no descriptor to poll
    }
    pid = -1;
}

// A true result also reaps the child. The caller must then forget the pid, since the system may
// give the number to another process.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

X11Session::~X11Session() {
    stop();
}

bool X11Session::start(Options options) {
    stop();
    // stop() leaves error_ as it is, so the reason survives the cleanup after a failure and has to
    // be cleared here for a new start.
    error_.clear();
    if (!startServer()) {
        stop();
        return false;
    }
    if (options.windowManager && !startWindowManager(options)) {
        stop();
        return false;
    }
    return true;
}

bool X11Session::startServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "Could not create a pipe for Xvfb.";
        return false;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb picks a free display itself and reports it on the descriptor given to -displayfd, which
    // is why that one must stay open in the child. With -noreset the server does not reset itself
    // when its last client disconnects.
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                     "0", "1280x1024x24", "-noreset"},
                    fds[1]);
    // With the parent's copy closed, Xvfb holds the only write end. If it dies, the read below
    // sees end of file instead of waiting out the timeout.
    close(fds[1]);
    if (server_ < 0) {
        close(fds[0]);
        error_ = "Could not start Xvfb.";
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // The number may arrive in pieces, so reading goes on until the newline: "99\n" becomes the
    // display ":99".
    for (;;) {
        pollfd pfd{fds[0], POLLIN, 0};
        int ready = poll(&pfd, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        error_ = "Xvfb did not report a display number.";
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool X11Session::startWindowManager(const Options& options) {
    char pattern[] = "/tmp/vostrel-openbox-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "Could not create a folder for the openbox configuration.";
        return false;
    }
    // Stored at once, so that stop() removes the folder even if a later step fails.
    configDir_ = pattern;
    const std::string rc = configDir_ + "/rc.xml";
    {
        // The enclosing block closes the stream, so the file is written out before openbox starts
        // and reads it.
        std::ofstream out(rc);
        out << "<?xml version=\"1.0\"?>\n"
               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
               "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
               "<keyboard></keyboard><mouse></mouse>\n"
               "<desktops><number>"
            << options.desktops
            << "</number><firstdesk>1</firstdesk><popupTime>0</popupTime></desktops>\n"
               "</openbox_config>\n";
    }

    int screen = 0;
    // xcb_connect returns a connection object even when it fails, so the error is asked for
    // separately and the object is released in both cases.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(
        xcb_connect(display_.c_str(), &screen), &xcb_disconnect);
    if (xcb_connection_has_error(conn.get())) {
        error_ = "Could not connect to Xvfb on " + display_ + ".";
        return false;
    }
    auto* setup = xcb_get_setup(conn.get());
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    // Chosen before openbox starts, so that its property changes on the root window wake the poll
    // below.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(conn.get(), root, XCB_CW_EVENT_MASK, &mask);

    const char* name = "_NET_SUPPORTING_WM_CHECK";
    // The 0 asks the server to create the atom if it does not exist yet, as openbox has not run at
    // this point.
    auto atomReply = xcb_intern_atom_reply(
        conn.get(), xcb_intern_atom(conn.get(), 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    if (!atomReply) {
        error_ = "Could not read the window manager check atom.";
        return false;
    }
    const xcb_atom_t check = atomReply->atom;
    free(atomReply);

    // One 32-bit window id is requested, so a length of 4 bytes means the property is set; a
    // missing one has length 0.
    auto managed = [&] {
        auto reply = xcb_get_property_reply(
            conn.get(), xcb_get_property(conn.get(), 0, root, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        bool set = reply && xcb_get_property_value_length(reply) == 4;
        free(reply);
        return set;
    };

    manager_ = spawn({"openbox", "--sm-disable", "--config-file", rc}, -1, display_);
    if (manager_ < 0) {
        error_ = "Could not start openbox.";
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // The property is asked for anew on each pass, and the events serve only as wake-ups. An event
    // read from the socket along with a reply no longer makes the descriptor readable, so the 100
    // ms bound also covers that case.
    while (!managed()) {
        if (exited(manager_)) {
            // exited() has already reaped the process, so stop() must not signal this pid.
            manager_ = -1;
            error_ = "openbox ended at start.";
            return false;
        }
        pollfd pfd{xcb_get_file_descriptor(conn.get()), POLLIN, 0};
        // Woken by the root's property changes; the short bound also notices an early exit.
        int ready = poll(&pfd, 1, std::min(remainingMs(deadline), 100));
        if (ready < 0 && errno != EINTR) break;
        while (auto* event = xcb_poll_for_event(conn.get())) free(event);
        if (remainingMs(deadline) == 0) {
            error_ = "openbox did not take over the screen.";
            return false;
        }
    }
    return true;
}

void X11Session::stop() {
    // openbox is a client of the server and goes first. Its configuration folder is removed once
    // it has ended.
    terminate(manager_);
    terminate(server_);
    if (!configDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(configDir_, ignored);
        configDir_.clear();
    }
    display_.clear();
}

// Changes the environment of the test process itself, for clients that take their display from it.
// Call it after start(), because display_ is empty without a running session.
void X11Session::exportDisplay() const {
    setenv("DISPLAY", display_.c_str(), 1);
}

}  // namespace vostrel::testing
