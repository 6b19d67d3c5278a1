/*
 * Carries a termination signal from its handler into the Qt event loop: the handler writes a byte,
 * and a notifier drains it and calls the quit callback. The write end sits in a process-wide
 * variable, set before the handlers go in. Quitting the loop emits aboutToQuit, which runs the
 * controller's shut-down.
 */
#include "app/controller/termination.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "app/controller/controller.hpp"

namespace vostrel {

namespace {

// Written by the handler, read by the notifier. One set of handlers per process.
int signalWriter = -1;

void onSignal(int) {
    // The write may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    // Never blocks: when the buffer is full the byte is dropped, but those already waiting still
    // wake the notifier.
    [[maybe_unused]] const ssize_t ignored = ::write(signalWriter, &byte, 1);
    errno = saved;
}

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

class SignalWatch final : public QObject {
public:
    SignalWatch(int reader, int writer, std::function<void()> quit)
        : reader_(reader),
          writer_(writer),
          quit_(std::move(quit)),
          notifier_(reader, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    }
    ~SignalWatch() override {
        // Default actions return before the descriptors close, so no later signal writes to a
        // closed or reused number.
        for (int signal : quitSignals) ::signal(signal, SIG_DFL);
        signalWriter = -1;
        ::close(reader_);
        ::close(writer_);
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

private:
    void drain() {
        char bytes[64];
        bool any = false;
        while (::read(reader_, bytes, sizeof bytes) > 0) any = true;
        // Three signals before the loop wakes leave three bytes, but one call.
        if (any && quit_) quit_();
    }

    int reader_;
    int writer_;
    std::function<void()> quit_;
    QSocketNotifier notifier_;
};

}  // namespace

std::unique_ptr<QObject> watchTerminationSignals(std::function<void()> quit) {
    int pair[2];
    // On failure no handler has been installed yet.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    auto watch = std::make_unique<SignalWatch>(pair[0], pair[1], std::move(quit));
    signalWriter = pair[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : quitSignals) ::sigaction(signal, &action, nullptr);
    return watch;
}

std::unique_ptr<QObject> installTermination(QCoreApplication& application, Controller& controller) {
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller.engine(),
                     [&controller] { controller.applicationWillTerminate(); });
    return watchTerminationSignals([] { QCoreApplication::quit(); });
}

}  // namespace vostrel
