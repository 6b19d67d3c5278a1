#include "link/mouse_link.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "link/line_splitter.hpp"
#include "platform/runtime/descriptor.hpp"

namespace vostrel {

namespace {

Error failure(const std::filesystem::path& path) {
    return Error{std::string(MouseLink::failureDescription), path.string()};
}

// Opens folder/name as below; `created` tells whether this call made the FIFO.
Result<Descriptor> openPipe(const std::filesystem::path& folder, std::string_view name, bool host,
                            bool& created) {
    const auto path = folder / name;
    created = false;
    if (host) {
        if (::mkfifo(path.c_str(), 0600) != 0) return failure(path);
        created = true;
        // Exactly 0600 whatever the umask; the folder is ours and private, so the name
        // still refers to the FIFO just made.
        ::chmod(path.c_str(), 0600);
    }
    // Read-write so that opening never waits for the peer, reading never sees end-of-file and
    // writing never meets a pipe without a reader.
    Descriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return failure(path);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        !S_ISFIFO(status.st_mode))
        return failure(path);
    return fd;
}

// One write with SIGPIPE held back for this thread, so a vanished reader can never end the
// process; a signal the write raised is consumed before the mask is restored.
ssize_t writeQuietly(int fd, const std::string& bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EPIPE && !alreadyPending) {
        const timespec immediately{};
        while (sigtimedwait(&pipeSignal, nullptr, &immediately) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// Chunks read and not yet handled on the main thread. The reading thread stops reading while
// it is full, so a peer that writes faster than this side handles fills its pipe and loses its
// own lines, instead of this side's memory and time.
class Inbox {
public:
    static constexpr std::size_t capacity = 8;

    // Reading thread. True when the main thread has to be told: nothing was waiting before.
    bool put(std::string chunk) {
        const std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(chunk));
        const bool first = !announced_;
        announced_ = true;
        return first;
    }

    [[nodiscard]] bool full() const {
        const std::lock_guard lock(mutex_);
        return chunks_.size() >= capacity;
    }

    // Main thread: everything waiting, in order.
    std::vector<std::string> take() {
        const std::lock_guard lock(mutex_);
        announced_ = false;
        return std::exchange(chunks_, {});
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> chunks_;
    bool announced_ = false;
};

// The reading thread: waits for data on the reading pipe, takes at most readLimit bytes per
// read and puts a copy in the inbox, telling the main thread when the inbox was empty. It
// touches nothing but its own buffer and the inbox.
class ReadThread {
public:
    using Announce = std::function<void()>;

    static std::unique_ptr<ReadThread> start(int reader, Announce announce) {
        Descriptor stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        Descriptor room(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!stop || !room) return nullptr;
        auto thread = std::unique_ptr<ReadThread>(new ReadThread(std::move(stop), std::move(room)));
        try {
            thread->thread_ =
                std::thread([reader, self = thread.get(), announce = std::move(announce)] {
                    self->run(reader, announce);
                });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return thread;
    }

    ~ReadThread() {
        signal(stop_.get());
        if (thread_.joinable()) thread_.join();
    }

    // Main thread: the chunks waiting, and room for the reading thread again.
    std::vector<std::string> take() {
        auto chunks = inbox_.take();
        if (chunks.size() >= Inbox::capacity) signal(room_.get());
        return chunks;
    }

private:
    ReadThread(Descriptor stop, Descriptor room) : stop_(std::move(stop)), room_(std::move(room)) {}

    static void signal(int fd) {
        const std::uint64_t one = 1;
        while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    void run(int reader, const Announce& announce) {
        pthread_setname_np(pthread_self(), "vostrel-link");
        std::string chunk(MouseLink::readLimit, '\0');
        for (;;) {
            // While the inbox is full, wait for room rather than for data.
            const bool full = inbox_.full();
            pollfd watched[2] = {{full ? room_.get() : reader, POLLIN, 0},
                                 {stop_.get(), POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watched[1].revents != 0) return;
            if (full) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t ignored = ::read(room_.get(), &count, sizeof count);
                continue;
            }
            if ((watched[0].revents & POLLIN) == 0) {
                // Error or hang-up without data: nothing will ever arrive here again.
                if (watched[0].revents != 0) return;
                continue;
            }
            const ssize_t got = ::read(reader, chunk.data(), chunk.size());
            if (got > 0 && inbox_.put(chunk.substr(0, static_cast<std::size_t>(got)))) announce();
        }
    }

    Descriptor stop_;
    Descriptor room_;
    Inbox inbox_;
    std::thread thread_;
};

}  // namespace

struct MouseLink::Core {
    Core(std::filesystem::path folder, bool host, Scheduler& scheduler)
        : folder(std::move(folder)), host(host), scheduler(scheduler) {}

    std::filesystem::path folder;
    bool host;
    Scheduler& scheduler;
    Descriptor reader;
    Descriptor writer;
    std::unique_ptr<ReadThread> reading;
    LineSplitter buffer;
    // The link this core serves; null once it is released.
    MouseLink* owner = nullptr;
    bool closed = false;
    // A torn write left the peer in the middle of a line.
    bool lineOpen = false;

    // Main thread: the chunks the reading thread has put in the inbox.
    void receive() {
        if (owner == nullptr || closed || !reading) return;
        std::vector<EngineMessage> messages;
        for (const auto& chunk : reading->take()) {
            for (const auto& line : buffer.feed(chunk)) {
                if (auto message = decodeEngineMessage(line)) messages.push_back(message.value());
            }
        }
        // Re-reading the stored configuration once, after the last request, does all that
        // each request would.
        std::size_t lastSettings = messages.size();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].is<EngineMessage::Settings>()) lastSettings = i;
        }
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].is<EngineMessage::Settings>() && i != lastSettings) continue;
            // A copy, since the callback may release the link and with it `onMessage`.
            auto received = owner->onMessage;
            if (received) received(messages[i]);
            if (owner == nullptr || closed) return;
        }
    }
};

Result<std::unique_ptr<MouseLink>> MouseLink::open(std::filesystem::path folder, bool host,
                                                   Scheduler& scheduler) {
    auto core = std::make_shared<Core>(std::move(folder), host, scheduler);
    const std::string_view readName = host ? statusName : controlName;
    const std::string_view writeName = host ? controlName : statusName;

    bool readCreated = false;
    bool writeCreated = false;
    // A failed host leaves nothing behind: the pipes it made go, and the folder if then empty.
    const auto fail = [&](Error error) -> Result<std::unique_ptr<MouseLink>> {
        core->reader.reset();
        core->writer.reset();
        if (writeCreated) ::unlink((core->folder / writeName).c_str());
        if (readCreated) ::unlink((core->folder / readName).c_str());
        if (host) ::rmdir(core->folder.c_str());
        return error;
    };

    auto reader = openPipe(core->folder, readName, host, readCreated);
    if (!reader) return fail(reader.error());
    core->reader = std::move(reader).value();
    auto writer = openPipe(core->folder, writeName, host, writeCreated);
    if (!writer) return fail(writer.error());
    core->writer = std::move(writer).value();

    std::weak_ptr<Core> weak = core;
    core->reading = ReadThread::start(core->reader.get(), [weak, &scheduler] {
        scheduler.post([weak] {
            if (auto alive = weak.lock()) alive->receive();
        });
    });
    if (!core->reading) return fail(failure(core->folder / readName));

    return std::unique_ptr<MouseLink>(new MouseLink(std::move(core)));
}

MouseLink::MouseLink(std::shared_ptr<Core> core) : core_(std::move(core)) {
    core_->owner = this;
}

MouseLink::~MouseLink() {
    core_->owner = nullptr;
    core_->reading.reset();
}

void MouseLink::send(const EngineMessage& message) {
    if (core_->closed || !core_->writer) return;
    auto encoded = encode(message);
    if (!encoded) return;
    std::string line;
    // After a torn write the peer holds half a line; ending it first costs it only that line.
    if (core_->lineOpen) line.push_back('\n');
    line += encoded.value();
    line.push_back('\n');
    const ssize_t written = writeQuietly(core_->writer.get(), line);
    if (written > 0) core_->lineOpen = line[static_cast<std::size_t>(written) - 1] != '\n';
}

void MouseLink::closeHost() {
    if (!core_->host || core_->closed) return;
    send(EngineMessage::stop());
    core_->closed = true;
    core_->reading.reset();
    ::unlink((core_->folder / controlName).c_str());
    ::unlink((core_->folder / statusName).c_str());
    ::rmdir(core_->folder.c_str());
}

const std::filesystem::path& MouseLink::folder() const {
    return core_->folder;
}

bool MouseLink::host() const {
    return core_->host;
}

}  // namespace vostrel
