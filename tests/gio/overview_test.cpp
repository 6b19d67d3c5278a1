// The desktops' overviews over a private session bus, with stand-ins for GNOME Shell and
// KDE's global shortcuts.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop_entries.hpp"
#include "platform/gio/gio_desktop.hpp"

namespace vostrel::gio {
namespace {

// A dbus-daemon of our own, for the duration of a test.
class PrivateBus {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string socket = "unix:path=" + (testing::fixtureFolder() / "bus").string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            // It complains about fd limits it may not raise here.
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   ("--address=" + socket).c_str(), "--print-address=1", nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        char buffer[256];
        pollfd pfd{fds[0], POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&pfd, 1, 5000) > 0) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (text.find('\n') == std::string::npos) return false;
        address_ = text.substr(0, text.find('\n'));
        return true;
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Serves one object under one well-known name on its own thread and records what it is asked.
class FakeDesktop {
public:
    FakeDesktop(std::string address, std::string name, std::string path, std::string xml)
        : address_(std::move(address)),
          name_(std::move(name)),
          path_(std::move(path)),
          xml_(std::move(xml)) {}

    bool start() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            return ready_ || failed_;
        }) && ready_;
    }

    ~FakeDesktop() {
        if (loop_) g_main_loop_quit(loop_);
        if (thread_.joinable()) thread_.join();
    }

    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static void method(GDBusConnection*, const char*, const char*, const char*, const char* name,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* desktop = static_cast<FakeDesktop*>(self);
        const char* argument = "";
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
            g_variant_get(parameters, "(&s)", &argument);
        desktop->record(std::string(name) + " " + argument);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static gboolean set(GDBusConnection*, const char*, const char*, const char*, const char* name,
                        GVariant* value, GError**, gpointer self) {
        auto* desktop = static_cast<FakeDesktop*>(self);
        desktop->record(std::string("set ") + name + " " +
                        (g_variant_get_boolean(value) ? "true" : "false"));
        return TRUE;
    }

    static GVariant* get(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GError**, gpointer) {
        return g_variant_new_boolean(FALSE);
    }

    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    void run() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node =
            connection ? g_dbus_node_info_new_for_xml(xml_.c_str(), &error) : nullptr;
        if (node) {
            static const GDBusInterfaceVTable vtable = {method, get, set, {nullptr}};
            g_dbus_connection_register_object(connection, path_.c_str(), node->interfaces[0],
                                              &vtable, this, nullptr, &error);
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            if (reply) g_variant_unref(reply);
            loop_ = g_main_loop_new(context, FALSE);
            {
                std::lock_guard lock(mutex_);
                ready_ = reply != nullptr;
                failed_ = !ready_;
            }
            changed_.notify_all();
            if (ready_) g_main_loop_run(loop_);
        } else {
            std::lock_guard lock(mutex_);
            failed_ = true;
            changed_.notify_all();
        }
        if (error) g_error_free(error);
        if (node) g_dbus_node_info_unref(node);
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (loop_) g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::string address_, name_, path_, xml_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false, failed_ = false;
    std::vector<std::string> calls_;
};

const char* shellXml = R"(<node><interface name="org.gnome.Shell">
  <property name="OverviewActive" type="b" access="readwrite"/></interface></node>)";
const char* kwinXml = R"(<node><interface name="org.kde.kglobalaccel.Component">
  <method name="invokeShortcut"><arg type="s" direction="in"/></method></interface></node>)";

class OverviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start());
        previous_ = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    }
    void TearDown() override {
        if (!previous_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    }
    PrivateBus bus_;
    std::string previous_;
};

TEST_F(OverviewTest, GnomeShellShowsItsOverviewForBoth) {
    FakeDesktop shell(bus_.address(), "org.gnome.Shell", "/org/gnome/Shell", shellXml);
    ASSERT_TRUE(shell.start());
    EXPECT_EQ(showOverview(WindowOverview::missionControl), std::nullopt);
    EXPECT_EQ(showOverview(WindowOverview::applicationWindows), std::nullopt);
    EXPECT_EQ(shell.calls(),
              (std::vector<std::string>{"set OverviewActive true", "set OverviewActive true"}));
}

TEST_F(OverviewTest, KdeInvokesOverviewAndTheApplicationsWindows) {
    FakeDesktop kwin(bus_.address(), "org.kde.kglobalaccel", "/component/kwin", kwinXml);
    ASSERT_TRUE(kwin.start());
    EXPECT_EQ(showOverview(WindowOverview::missionControl), std::nullopt);
    EXPECT_EQ(showOverview(WindowOverview::applicationWindows), std::nullopt);
    EXPECT_EQ(kwin.calls(),
              (std::vector<std::string>{"invokeShortcut Overview", "invokeShortcut ExposeClass"}));
}

TEST_F(OverviewTest, BusWithoutADesktopGivesTheFailure) {
    EXPECT_EQ(showOverview(WindowOverview::missionControl),
              "This desktop has no window overview to show.");
}

}  // namespace
}  // namespace vostrel::gio
