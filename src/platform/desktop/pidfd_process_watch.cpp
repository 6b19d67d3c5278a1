#include "platform/desktop/pidfd_process_watch.hpp"

#include <QSocketNotifier>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace vostrel {

namespace {

// From <linux/wait.h>; glibc's headers do not have it yet.
constexpr int pidfdIdType = 3;

int sendSignal(int fd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

class PidfdHandle final : public ProcessWatch::Handle {
public:
    PidfdHandle(int process, int fd, std::function<void()> exited)
        : process_(process),
          fd_(fd),
          exited_(std::move(exited)),
          notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { fire(); });
    }
    ~PidfdHandle() override {
        notifier_.setEnabled(false);
        ::close(fd_);
    }
    PidfdHandle(const PidfdHandle&) = delete;
    PidfdHandle& operator=(const PidfdHandle&) = delete;

    void cancel() override {
        notifier_.setEnabled(false);
        exited_ = nullptr;
    }

    [[nodiscard]] bool stopped() const override {
        std::ifstream file("/proc/" + std::to_string(process_) + "/stat");
        std::string line;
        if (!std::getline(file, line)) return false;
        // Read before asking the descriptor, so a number taken over by a new process after our
        // process ended and was reaped never counts.
        if (sendSignal(fd_, 0) != 0) return false;
        return stoppedState(line);
    }

    void resume() override { (void)sendSignal(fd_, SIGCONT); }
    void kill() override { (void)sendSignal(fd_, SIGKILL); }

private:
    void fire() {
        notifier_.setEnabled(false);
        // Reaps our own child; for any other process this fails with ECHILD, which is fine.
        siginfo_t info{};
        while (::waitid(static_cast<idtype_t>(pidfdIdType), static_cast<id_t>(fd_), &info,
                        WEXITED | WNOHANG) != 0 &&
               errno == EINTR) {
        }
        // Told from a fresh turn of the event loop, since the callback usually destroys this
        // handle and with it the notifier that is signalling; a handle gone by then says nothing.
        QMetaObject::invokeMethod(
            &notifier_,
            [this] {
                auto exited = std::move(exited_);
                exited_ = nullptr;
                if (exited) exited();
            },
            Qt::QueuedConnection);
    }

    int process_;
    int fd_;
    std::function<void()> exited_;
    QSocketNotifier notifier_;
};

}  // namespace

bool stoppedState(std::string_view stat) {
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state == 'T' || state == 't';
}

std::unique_ptr<ProcessWatch::Handle> PidfdProcessWatch::watch(int process,
                                                               std::function<void()> exited) {
    const long fd = ::syscall(SYS_pidfd_open, process, 0);
    if (fd < 0) return nullptr;
    // Process descriptors are always close-on-exec.
    return std::make_unique<PidfdHandle>(process, static_cast<int>(fd), std::move(exited));
}

}  // namespace vostrel
