/*
 * Runs links over real FIFOs in a temporary folder, with both sides in this one process where a
 * test needs them. A link's reading thread posts what it read to a scheduler that the test drains
 * by hand, so callbacks run on the test's thread and only when it asks. Where exact bytes or their
 * timing matter, a raw pipe writes or reads in place of a peer. The host must be opened first
 * because it makes the FIFOs; closing and failed opens are judged by the files and descriptors
 * they leave behind.
 */
#include "link/mouse_link.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/line_splitter.hpp"
#include "link_test_support.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;
using testing::openDescriptors;
using testing::TemporaryFolder;
using testing::WaitingScheduler;

// The raw end of one FIFO, for writing exact byte chunks or reading exactly what a link sent.
class RawPipe {
public:
    // Opening a FIFO for reading and writing succeeds on Linux without waiting for a peer, and the
    // pipe never reports end of file while this descriptor is open. Without O_NONBLOCK readAll
    // would hang once the pipe is empty.
    explicit RawPipe(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~RawPipe() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two copies would close the same descriptor twice, and the second close could hit one opened
    // since.
    RawPipe(const RawPipe&) = delete;
    RawPipe& operator=(const RawPipe&) = delete;

    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    [[nodiscard]] int fd() const { return fd_; }
    void write(const std::string& bytes) const {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything in the pipe now.
    [[nodiscard]] std::string readAll() const {
        std::string all;
        char chunk[4096];
        // Ends when read returns -1 on the empty pipe. It would compete with a link reading the
        // same FIFO, so the tests use it only on the control pipe with no engine open.
        for (ssize_t got; (got = ::read(fd_, chunk, sizeof chunk)) > 0;)
            all.append(chunk, static_cast<std::size_t>(got));
        return all;
    }
    // Bytes still waiting in the pipe.
    [[nodiscard]] int queued() const {
        int count = 0;
        ::ioctl(fd_, FIONREAD, &count);
        return count;
    }

private:
    int fd_;
};

// The bytes a link puts on the pipe for one message. The message must be encodable, as the result
// is used unchecked.
std::string line(const EngineMessage& message) {
    return encode(message).value() + "\n";
}

class MouseLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temporary_.path().empty());
        // A subfolder, so a host can remove it on closing while the temporary folder around it
        // stays for cleanup.
        folder_ = temporary_.path() / "link";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    }

    // Gives null after a recorded failure, because a fatal assertion cannot be used in a function
    // that returns a value. The callback keeps a pointer to the fixture, so the link must not
    // outlive it, which holds for the tests' local variables.
    std::unique_ptr<MouseLink> openSide(bool host) {
        auto opened = MouseLink::open(folder_, host, scheduler_);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().description);
        if (!opened.ok()) return nullptr;
        auto link = std::move(opened).value();
        link->onMessage = [this, host](const EngineMessage& message) {
            (host ? hostReceived_ : engineReceived_).push_back(message);
        };
        return link;
    }

    // Waits for the reading thread's next post and runs it, as the main loop would.
    void deliverNextRead() {
        // The target is the running total of posts, not one more from now: with reads_ at 2 it
        // waits for the third post, even if that came earlier.
        ASSERT_TRUE(scheduler_.waitForPosts(++reads_)) << "no read arrived";
        scheduler_.drain();
    }

    void expectFailure(const Result<std::unique_ptr<MouseLink>>& opened, std::string_view pipe) {
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().description, MouseLink::failureDescription);
        EXPECT_EQ(opened.error().location, (folder_ / pipe).string());
    }

    void makeFifo(std::string_view name, mode_t mode = 0600) {
        ASSERT_EQ(::mkfifo((folder_ / name).c_str(), mode), 0);
    }

    TemporaryFolder temporary_;
    fs::path folder_;
    WaitingScheduler scheduler_;
    // Posts awaited so far, over both links, as they share one scheduler.
    std::size_t reads_ = 0;
    std::vector<EngineMessage> hostReceived_;
    std::vector<EngineMessage> engineReceived_;
};

TEST_F(MouseLinkTest, HostMakesBothFifosOwnerOnlyWhateverTheUmask) {
    // This mask also takes the owner's write bit: 0600 would become 0400. It goes back before the
    // assertion, which could return with the mask still in force.
    const mode_t previous = ::umask(0277);
    auto host = openSide(true);
    ::umask(previous);
    ASSERT_TRUE(host);
    for (auto name : {MouseLink::controlName, MouseLink::statusName}) {
        struct stat status {};
        ASSERT_EQ(::lstat((folder_ / name).c_str(), &status), 0) << name;
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << name;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(host->folder(), folder_);
    EXPECT_TRUE(host->host());
}

TEST_F(MouseLinkTest, MessagesFlowBothWaysInOrder) {
    auto host = openSide(true);
    auto engine = openSide(false);
    ASSERT_TRUE(host && engine);

    const std::vector<EngineMessage> toEngine{EngineMessage::visible(true),
                                              EngineMessage::detect(false), EngineMessage::check()};
    // Three sends may arrive in one, two or three reads, so the loop counts messages and not
    // reads. A fatal failure in deliverNextRead ends only that call, hence the extra condition in
    // the loop.
    for (const auto& message : toEngine) host->send(message);
    while (engineReceived_.size() < toEngine.size() && !HasFatalFailure()) deliverNextRead();
    EXPECT_EQ(engineReceived_, toEngine);

    const std::vector<EngineMessage> toHost{
        EngineMessage::status(true, true), EngineMessage::button(4, true),
        EngineMessage::button(4, false), EngineMessage::error("Too many shortcuts queued.")};
    for (const auto& message : toHost) engine->send(message);
    while (hostReceived_.size() < toHost.size() && !HasFatalFailure()) deliverNextRead();
    EXPECT_EQ(hostReceived_, toHost);
    EXPECT_EQ(engineReceived_.size(), toEngine.size());
}

TEST_F(MouseLinkTest, EachMessageIsOneLineOfCompactJson) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe control(folder_ / MouseLink::controlName);
    ASSERT_TRUE(control.valid());
    // send does not look at the direction: these are messages an engine would send, yet the host
    // writes them as given.
    host->send(EngineMessage::status(true, false));
    host->send(EngineMessage::spaceRequested(124));
    EXPECT_EQ(control.readAll(),
              "{\"status\":{\"listening\":false,\"trusted\":true}}\n"
              "{\"spaceRequested\":{\"_0\":124}}\n");
}

TEST_F(MouseLinkTest, TwoMessagesInOneReadArriveInOrder) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe status(folder_ / MouseLink::statusName);
    status.write(line(EngineMessage::button(3, true)) + line(EngineMessage::button(3, false)));
    deliverNextRead();
    EXPECT_EQ(hostReceived_,
              (std::vector{EngineMessage::button(3, true), EngineMessage::button(3, false)}));
}

TEST_F(MouseLinkTest, MessageSplitOverTwoReadsArrivesOnceAfterTheSecond) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe status(folder_ / MouseLink::statusName);
    const std::string whole = line(EngineMessage::status(true, false));
    // The first ten bytes are {"status": up to and including the colon. Their read is awaited
    // before the rest is written, or both parts could come in together.
    status.write(whole.substr(0, 10));
    deliverNextRead();
    EXPECT_TRUE(hostReceived_.empty());
    status.write(whole.substr(10));
    deliverNextRead();
    EXPECT_EQ(hostReceived_, std::vector{EngineMessage::status(true, false)});
}

TEST_F(MouseLinkTest, InvalidLinesBetweenGoodOnesAreDropped) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe status(folder_ / MouseLink::statusName);
    status.write(line(EngineMessage::paused()) + "{\"paused\":\n" + "\n" +
                 "{\"check\":{},\"reset\":{}}\n" + line(EngineMessage::spaceRequested(123)));
    deliverNextRead();
    EXPECT_EQ(hostReceived_,
              (std::vector{EngineMessage::paused(), EngineMessage::spaceRequested(123)}));
}

TEST_F(MouseLinkTest, OverlongRunIsDiscardedAndTheNextMessageArrives) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe status(folder_ / MouseLink::statusName);
    // 9000 bytes take at least two reads; the buffer overflows on the second.
    status.write(std::string(9000, 'x'));
    // The message below must come in a later read. Were it written while the run is still in the
    // pipe, it could be read along with the last x's and be lost as part of their line.
    ASSERT_TRUE(scheduler_.runUntil([&] { return status.queued() == 0; }));
    EXPECT_TRUE(hostReceived_.empty());

    status.write(line(EngineMessage::status(false, false)));
    ASSERT_TRUE(scheduler_.runUntil([&] { return !hostReceived_.empty(); }));
    EXPECT_EQ(hostReceived_, std::vector{EngineMessage::status(false, false)});
}

TEST_F(MouseLinkTest, ReadsTakeAtMostTheLimit) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe status(folder_ / MouseLink::statusName);
    // A valid line longer than one read still arrives once its end does; the reads that
    // carried it may reach the main thread together.
    const auto message = EngineMessage::error(std::string(12000, 'e'));
    status.write(line(message));
    ASSERT_TRUE(scheduler_.runUntil([&] { return !hostReceived_.empty(); }));
    EXPECT_EQ(hostReceived_, std::vector{message});

    // One longer than two reads overflows the buffer at the second and is lost; a read of
    // more than the limit would have delivered it whole.
    hostReceived_.clear();
    // What is left after the overflow is the tail of the long message with its line end. It comes
    // out as a line, fails to decode and is dropped, and check then starts on a fresh line.
    status.write(line(EngineMessage::error(std::string(2 * MouseLink::readLimit, 'e'))) +
                 line(EngineMessage::check()));
    ASSERT_TRUE(scheduler_.runUntil([&] { return !hostReceived_.empty(); }));
    EXPECT_EQ(hostReceived_, std::vector{EngineMessage::check()});
}

TEST_F(MouseLinkTest, UnencodableMessageIsNotSent) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe control(folder_ / MouseLink::controlName);
    host->send(EngineMessage::error("bad \xFF"));
    host->send(EngineMessage::check());
    // An exact comparison, so the refused message must not leave even a line end behind.
    EXPECT_EQ(control.readAll(), line(EngineMessage::check()));
}

TEST_F(MouseLinkTest, FullPipeDropsMessagesWithoutBlocking) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    // Nobody reads "control": the pipe fills and later messages are lost, never waited for.
    const std::string one = line(EngineMessage::visible(true));
    // The line is 24 bytes with its end, so this is 87381 sends and nearly 2 MiB, against a
    // default Linux pipe of 64 KiB. Linux takes a write of up to 4096 bytes whole or not at all,
    // so lines this short cannot be torn.
    const std::size_t count = 2 * 1024 * 1024 / one.size();
    for (std::size_t i = 0; i < count; ++i) host->send(EngineMessage::visible(true));

    RawPipe control(folder_ / MouseLink::controlName);
    const std::string arrived = control.readAll();
    ASSERT_FALSE(arrived.empty());
    ASSERT_LT(arrived.size(), count * one.size());
    // Only whole lines went in.
    EXPECT_EQ(arrived.size() % one.size(), 0u);
    EXPECT_EQ(arrived.substr(0, one.size()), one);

    // The dropped messages left no half line, so no extra line end comes before this one.
    host->send(EngineMessage::check());
    EXPECT_EQ(control.readAll(), line(EngineMessage::check()));
}

TEST_F(MouseLinkTest, TornLineIsEndedBeforeTheNextMessage) {
    auto host = openSide(true);
    ASSERT_TRUE(host);
    RawPipe control(folder_ / MouseLink::controlName);
    // A one-page pipe takes only part of a longer line.
    ASSERT_GT(::fcntl(control.fd(), F_SETPIPE_SZ, 4096), 0);
    // Over 4096 bytes a non-blocking write may be cut short, so the start of the line goes in and
    // the rest has no room.
    host->send(EngineMessage::error(std::string(6000, 'e')));
    const std::string torn = control.readAll();
    ASSERT_FALSE(torn.empty());
    ASSERT_NE(torn.back(), '\n');

    // The link has to put a line end first, or check would be glued to the torn text and lost with
    // it. The reader then sees two lines: the fragment, which does not decode, and check.
    host->send(EngineMessage::check());
    LineSplitter peer;
    std::vector<EngineMessage> decoded;
    for (const auto& text : peer.feed(torn + control.readAll())) {
        if (auto message = decodeEngineMessage(text)) decoded.push_back(message.value());
    }
    EXPECT_EQ(decoded, std::vector{EngineMessage::check()});
}

TEST_F(MouseLinkTest, ReleasedLinkReceivesNothingMore) {
    auto host = openSide(true);
    auto engine = openSide(false);
    ASSERT_TRUE(engine);
    RawPipe control(folder_ / MouseLink::controlName);
    control.write(line(EngineMessage::check()));
    // The read is already queued for the main thread when the link goes, so draining runs a post
    // whose link no longer exists.
    ASSERT_TRUE(scheduler_.waitForPosts(1));
    engine.reset();
    scheduler_.drain();
    EXPECT_TRUE(engineReceived_.empty());
}

TEST_F(MouseLinkTest, CallbackMayReleaseTheLink) {
    auto host = openSide(true);
    auto engine = openSide(false);
    ASSERT_TRUE(engine);
    // Replaces the recording callback. Both lines come in one read, so check is already waiting
    // when stop releases the link, and must not be delivered.
    engine->onMessage = [&](const EngineMessage& message) {
        // Released first, then this callback's own state is still used.
        if (message.is<EngineMessage::Stop>()) engine.reset();
        engineReceived_.push_back(message);
    };
    RawPipe control(folder_ / MouseLink::controlName);
    control.write(line(EngineMessage::stop()) + line(EngineMessage::check()));
    deliverNextRead();
    EXPECT_EQ(engineReceived_, std::vector{EngineMessage::stop()});
    EXPECT_FALSE(engine);
}

TEST_F(MouseLinkTest, CloseHostSendsStopAndRemovesEverything) {
    auto host = openSide(true);
    auto engine = openSide(false);
    ASSERT_TRUE(host && engine);
    // Read before the close but not yet handled on the main thread: not delivered either.
    engine->send(EngineMessage::paused());
    // Counts the host's read without draining it, so it stays queued across the close; the drain
    // below then runs it beside the engine's stop.
    ASSERT_TRUE(scheduler_.waitForPosts(++reads_));
    host->closeHost();
    EXPECT_FALSE(fs::exists(folder_));
    deliverNextRead();
    EXPECT_EQ(engineReceived_, std::vector{EngineMessage::stop()});

    // The link has ended: nothing more goes out, and what comes in is not delivered.
    host->send(EngineMessage::check());
    engine->send(EngineMessage::status(true, true));
    ASSERT_TRUE(scheduler_.waitForPosts(reads_));
    scheduler_.drain();
    EXPECT_TRUE(hostReceived_.empty());
    EXPECT_EQ(engineReceived_.size(), 1u);
}

TEST_F(MouseLinkTest, CloseHostDoesNothingOnTheEngineSide) {
    auto host = openSide(true);
    auto engine = openSide(false);
    ASSERT_TRUE(host && engine);
    engine->closeHost();
    EXPECT_TRUE(fs::exists(folder_ / MouseLink::controlName));
    engine->send(EngineMessage::paused());
    deliverNextRead();
    EXPECT_EQ(hostReceived_, std::vector{EngineMessage::paused()});
}

TEST_F(MouseLinkTest, HostFailsWhenStatusAlreadyExists) {
    std::ofstream(folder_ / MouseLink::statusName) << "taken";
    // The listing holds an open descriptor of its own, but in both counts, so it does not affect
    // the comparison.
    const auto before = openDescriptors();
    const auto opened = MouseLink::open(folder_, true, scheduler_);
    expectFailure(opened, MouseLink::statusName);
    EXPECT_EQ(openDescriptors(), before);
    // The writing pipe is not attempted once the reading one fails.
    EXPECT_FALSE(fs::exists(folder_ / MouseLink::controlName));
}

TEST_F(MouseLinkTest, HostFailsWhenControlAlreadyExistsAndRemovesWhatItMade) {
    makeFifo(MouseLink::controlName);
    const auto before = openDescriptors();
    const auto opened = MouseLink::open(folder_, true, scheduler_);
    expectFailure(opened, MouseLink::controlName);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(fs::exists(folder_ / MouseLink::statusName));
    // This FIFO was there before the host, so it is not the host's to remove.
    EXPECT_TRUE(fs::exists(folder_ / MouseLink::controlName));
}

TEST_F(MouseLinkTest, HostFailsWithoutTheFolder) {
    folder_ = temporary_.path() / "missing";
    const auto before = openDescriptors();
    expectFailure(MouseLink::open(folder_, true, scheduler_), MouseLink::statusName);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(MouseLinkTest, FailedHostRemovesTheEmptyFolder) {
    // "status" can be made but "control" is a directory the FIFO cannot replace.
    ASSERT_EQ(::mkdir((folder_ / MouseLink::controlName).c_str(), 0700), 0);
    expectFailure(MouseLink::open(folder_, true, scheduler_), MouseLink::controlName);
    EXPECT_FALSE(fs::exists(folder_ / MouseLink::statusName));
    // The test removes its own directory. is_empty throws for a path that does not exist, so the
    // check below also shows that the folder is still there.
    ASSERT_EQ(::rmdir((folder_ / MouseLink::controlName).c_str()), 0);
    // Nothing of the host's is left, and the folder was not emptied behind anyone's back.
    EXPECT_TRUE(fs::is_empty(folder_));
}

// What the engine finds where it expects a FIFO of its own user.
enum class Planted { regularFile, symbolicLink, directory, missing, otherOwner };

struct EngineFailure {
    const char* name;
    std::string_view pipe;  // the one that is wrong; the other is a good FIFO
    Planted what;
};

class MouseLinkEngineFailure : public MouseLinkTest,
                               public ::testing::WithParamInterface<EngineFailure> {
protected:
    // Puts `what` at folder/name; returns false when this user cannot arrange it.
    bool plant(std::string_view name, Planted what) {
        const auto path = folder_ / name;
        switch (what) {
            case Planted::regularFile:
                std::ofstream(path) << "{\"stop\":{}}\n";
                return true;
            case Planted::symbolicLink:
                // A link to a perfectly good FIFO of ours is still refused.
                EXPECT_EQ(::mkfifo((temporary_.path() / "real").c_str(), 0600), 0);
                fs::create_symlink(temporary_.path() / "real", path);
                return true;
            case Planted::directory:
                return ::mkdir(path.c_str(), 0700) == 0;
            case Planted::missing:
                return true;
            case Planted::otherOwner:
                // Giving a file to another user takes root, so for other users these rows are
                // skipped.
                if (::geteuid() != 0) return false;
                EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
                return ::chown(path.c_str(), 65534, 65534) == 0;
        }
        return false;
    }
};

TEST_P(MouseLinkEngineFailure, FailsWithEioAndLeavesNothingOpen) {
    const auto& row = GetParam();
    const auto other =
        row.pipe == MouseLink::controlName ? MouseLink::statusName : MouseLink::controlName;
    makeFifo(other);
    if (!plant(row.pipe, row.what)) GTEST_SKIP() << "needs root";
    const auto before = openDescriptors();
    expectFailure(MouseLink::open(folder_, false, scheduler_), row.pipe);
    EXPECT_EQ(openDescriptors(), before);
    // The engine side never creates or removes anything.
    EXPECT_TRUE(fs::exists(folder_ / other));
    // symlink_status looks at the link itself, not at what it leads to, so a removed link would be
    // noticed though its target remains.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder_ / row.pipe)), row.what != Planted::missing);
}

const EngineFailure engineFailures[] = {
    {"ControlRegularFile", MouseLink::controlName, Planted::regularFile},
    {"ControlSymbolicLink", MouseLink::controlName, Planted::symbolicLink},
    {"ControlDirectory", MouseLink::controlName, Planted::directory},
    {"ControlMissing", MouseLink::controlName, Planted::missing},
    {"ControlOtherOwner", MouseLink::controlName, Planted::otherOwner},
    {"StatusRegularFile", MouseLink::statusName, Planted::regularFile},
    {"StatusSymbolicLink", MouseLink::statusName, Planted::symbolicLink},
    {"StatusMissing", MouseLink::statusName, Planted::missing},
    {"StatusOtherOwner", MouseLink::statusName, Planted::otherOwner},
};

INSTANTIATE_TEST_SUITE_P(Planted, MouseLinkEngineFailure, ::testing::ValuesIn(engineFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
