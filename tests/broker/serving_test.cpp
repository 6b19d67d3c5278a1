// The broker serving another process over a real socket: descriptors only for what the node
// check allows, and a link ended by anything that is no request.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/broker/client.hpp"
#include "platform/broker/node_check.hpp"
#include "platform/broker/server.hpp"
#include "platform/broker/transport.hpp"

namespace vostrel::broker {
namespace {

// Forks a child that runs serve() on one end of a socket pair and checks from the parent what
// comes back on the other. TableDevices answers the broker's calls inside the child, from facts
// built by node(), so after the fork a test can change its state only through the session pipe.
// ServingBroker owns the child, the parent's end of the socket and the pipe's write end. The tests
// hand that socket to a Client or send raw bytes on it, and the child's exit status carries how
// the link ended.
NodeFacts node(std::uint32_t number, std::map<std::string, std::string> marks,
               std::string phys = "usb-1/input0", std::string name = "A Mouse") {
    // emplace() keeps an entry that is already there, so a caller's own SUBSYSTEM or DEVNAME would
    // win over these.
    marks.emplace("SUBSYSTEM", "input");
    marks.emplace("DEVNAME", "/dev/input/event" + std::to_string(number));
    return {std::move(marks), std::move(name), std::move(phys)};
}

// The machine's devices, from a table; what is opened is a memory file named after it.
class TableDevices final : public Devices {
public:
    explicit TableDevices(bool active) : active_(active) {
        // Only node 3 is expected to pass: 4 has no mouse mark, 5 is marked a mouse but has a
        // twin's physical path, and 6 is marked both mouse and touchpad. Any other number is a
        // missing node.
        nodes_[3] = node(3, {{"ID_INPUT_MOUSE", "1"}});
        nodes_[4] = node(4, {{"ID_INPUT_KEYBOARD", "1"}}, "isa0060/serio0/input0", "Keyboard");
        nodes_[5] = node(5, {{"ID_INPUT_MOUSE", "1"}}, "vostrel-mouse/clone");
        nodes_[6] = node(6, {{"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_TOUCHPAD", "1"}});
    }
    Descriptor openMouse(std::uint32_t number, Status& status) override {
        const auto it = nodes_.find(number);
        // Set before the check, so a missing node and one that fails checkMouseNode leave by the
        // same path, with refused and an empty descriptor.
        status = Status::refused;
        if (it == nodes_.end() || checkMouseNode(it->second, number) != NodeVerdict::mouse)
            return {};
        status = Status::ok;
        return Descriptor(::memfd_create(("event" + std::to_string(number)).c_str(), MFD_CLOEXEC));
    }
    Descriptor openUinput() override { return Descriptor(::memfd_create("uinput", MFD_CLOEXEC)); }
    std::uint8_t modifiers() override { return controlBit | shiftBit; }
    Answer access() override {
        // The shift binds tighter than the bitwise or, so the value is 2 in the low sixteen bits
        // plus bit 16: 65538.
        return {Kind::access, Status::ok, uinputExistsBit | uinputWritableBit, 2 | 1u << 16};
    }
    bool active() override { return active_; }
    // The session leaves the front when a byte comes down the pipe.
    int watch() override { return watch_; }
    // Drains the pipe. Its read end is non-blocking, so the loop stops once the pipe is empty; a
    // blocking read would hang the broker here. A closed write end reads as 0 and leaves active_
    // as it was.
    void watched() override {
        char byte = 0;
        while (::read(watch_, &byte, 1) == 1) active_ = false;
    }
    int watch_ = -1;

private:
    std::map<std::uint32_t, NodeFacts> nodes_;
    bool active_;
};

// A broker serving in a process of its own; its exit status tells how its link ended.
struct ServingBroker {
    // Stays -1 when nothing was started and returns to -1 once the child has been waited for, so
    // no process is waited for twice.
    pid_t pid = -1;
    Descriptor socket;
    Descriptor sessionLeaves;  // a byte written here takes the session out of the front

    explicit ServingBroker(bool active = true) {
        int pair[2];
        int session[2];
        // SOCK_SEQPACKET keeps message boundaries, which the tests of short, long and empty
        // messages depend on. If either call fails, pid stays -1 and ended() gives nullopt.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0 ||
            ::pipe2(session, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        pid = ::fork();
        // The child drops its copies of the parent's ends; holding pair[0] itself, it would never
        // see the parent hang up. It leaves by _exit, so it neither returns into the test body nor
        // runs the test program's exit handlers.
        if (pid == 0) {
            ::close(pair[0]);
            ::close(session[1]);
            TableDevices devices(active);
            devices.watch_ = session[0];
            ::_exit(static_cast<int>(serve(pair[1], devices)));
        }
        ::close(pair[1]);
        ::close(session[0]);
        // The parent keeps only its own ends, so the child's exit closes the far side of the
        // socket and a read here sees the end of the link.
        socket = Descriptor(pair[0]);
        sessionLeaves = Descriptor(session[1]);
    }
    // A copy would wait for the same child a second time.
    ServingBroker(const ServingBroker&) = delete;
    ServingBroker& operator=(const ServingBroker&) = delete;
    // The socket goes first, because the child serves until its link ends and waiting before that
    // would block. Where a test moved the socket into a Client, that Client is declared after the
    // broker and so is destroyed before this runs.
    ~ServingBroker() {
        socket.reset();
        if (pid > 0) (void)ended();
    }

    // How the link ended, once the broker is gone.
    std::optional<Ended> ended() {
        int status = 0;
        // Blocks until the child exits, so the link must be closed or broken by then. The exchange
        // makes a later call, the destructor's included, return nullopt at once. A child killed by
        // a signal also gives nullopt.
        if (pid <= 0 || ::waitpid(std::exchange(pid, -1), &status, 0) < 0 || !WIFEXITED(status))
            return std::nullopt;
        return static_cast<Ended>(WEXITSTATUS(status));
    }

    // Sends raw bytes, a descriptor beside them when given.
    void sendRaw(const void* data, std::size_t size, int fd = -1) {
        // A failed assertion returns only from this function; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(sendBytes(socket.get(), {static_cast<const std::byte*>(data), size}, fd));
    }
};

std::string nameOf(const Descriptor& fd) {
    char target[256] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
    // readlink() adds no terminating zero, so the string is built from the returned length. On
    // failure the name is empty.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

TEST(BrokerServing, AMouseAndUinputComeAsDescriptorsAndNothingElseDoes) {
    ServingBroker broker;
    Client client(std::move(broker.socket));
    const Descriptor mouse = client.openMouse("/dev/input/event3");
    ASSERT_TRUE(mouse);
    // The name shows that this is the very file the broker opened for number 3, not just some
    // valid descriptor.
    EXPECT_EQ(nameOf(mouse), "/memfd:event3 (deleted)");
    const Descriptor uinput = client.openUinput();
    ASSERT_TRUE(uinput);
    EXPECT_EQ(nameOf(uinput), "/memfd:uinput (deleted)");

    const struct {
        const char* devnode;
        Status status;
    } refused[] = {
        {"/dev/input/event4", Status::refused},  // a keyboard asked as a mouse
        {"/dev/input/event5", Status::refused},  // a twin
        {"/dev/input/event6", Status::refused},  // a touchpad
        {"/dev/input/event9", Status::refused},  // nothing there
    };
    for (const auto& c : refused) {
        Descriptor fd;
        // ask() is used because openMouse() returns only a descriptor, while here the status
        // matters too.
        const auto answer = client.ask({Kind::mouse, *eventNodeNumber(c.devnode)}, &fd);
        ASSERT_TRUE(answer) << c.devnode;
        EXPECT_EQ(answer->status, c.status) << c.devnode;
        EXPECT_FALSE(fd) << c.devnode;
    }
    const auto held = client.modifiers();
    EXPECT_EQ(held, flagsOf(controlBit | shiftBit));
    const auto access = client.ask({Kind::access, 0});
    ASSERT_TRUE(access);
    EXPECT_EQ(access->bits, uinputExistsBit | uinputWritableBit);
    EXPECT_EQ(access->value, 2u | 1u << 16);
    // The link still serves after every refusal.
    EXPECT_TRUE(client.openMouse("/dev/input/event3"));
}

TEST(BrokerServing, WhileTheSessionIsInactiveNothingIsOpened) {
    ServingBroker broker(false);
    Client client(std::move(broker.socket));
    for (const Request request : {Request{Kind::mouse, 3}, Request{Kind::uinput, 0}}) {
        Descriptor fd;
        const auto answer = client.ask(request, &fd);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, Status::inactive);
        EXPECT_FALSE(fd);
    }
    // TableDevices would report Control and Shift, so the zero comes from the session being
    // inactive. It is still an answer, unlike the empty result once the broker is gone.
    EXPECT_EQ(client.modifiers(), 0u);
}

TEST(BrokerServing, OnceTheSessionLeavesTheFrontNothingMoreIsOpened) {
    ServingBroker broker;
    const int leaves = broker.sessionLeaves.get();
    Client client(std::move(broker.socket));
    EXPECT_TRUE(client.openMouse("/dev/input/event3"));
    EXPECT_EQ(client.modifiers(), flagsOf(controlBit | shiftBit));
    // The byte is in the pipe before the next request is sent, so serve() has to notice the
    // session's change before it answers that request.
    ASSERT_EQ(::write(leaves, "x", 1), 1);
    Descriptor fd;
    const auto answer = client.ask({Kind::mouse, 3}, &fd);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::inactive);
    EXPECT_FALSE(fd);
    EXPECT_FALSE(client.openUinput());
    EXPECT_EQ(client.modifiers(), 0u);
}

TEST(BrokerServing, ForgedRequestsEndTheLinkWithoutADescriptor) {
    const Record mouse = encode(Request{Kind::mouse, 3});
    const char path[] = "/dev/input/event3";
    // Nine bytes, one more than keyboardFlag below. That one has the same leading bytes except for
    // its second, which is set where this one has zero.
    const std::byte longer[9] = {std::byte{1}, {}, {}, {}, std::byte{3}};
    const std::byte keyboardFlag[8] = {std::byte{1}, std::byte{1}, {}, {}, std::byte{3}};
    const struct {
        const char* what;
        const void* data;
        std::size_t size;
        bool withDescriptor;
        Ended ended;
    } cases[] = {
        {"a path", path, sizeof path - 1, false, Ended::malformed},
        {"a short record", mouse.data(), mouse.size() - 1, false, Ended::malformed},
        {"a long record", longer, sizeof longer, false, Ended::malformed},
        {"padding set", keyboardFlag, sizeof keyboardFlag, false, Ended::malformed},
        // A message of no bytes reads as the end of the link.
        {"an empty message", mouse.data(), 0, false, Ended::peerGone},
        {"a good record with a descriptor", mouse.data(), mouse.size(), true, Ended::malformed},
    };
    for (const auto& c : cases) {
        // Each case needs a broker of its own, since each message ends the link.
        ServingBroker broker;
        const Descriptor sent(::memfd_create("forged", MFD_CLOEXEC));
        broker.sendRaw(c.data, c.size, c.withDescriptor ? sent.get() : -1);
        Record record{};
        Descriptor fd;
        EXPECT_EQ(receiveRecord(broker.socket.get(), record, &fd), Received::closed) << c.what;
        EXPECT_FALSE(fd) << c.what;
        // The parent's socket is still open, so the broker must have ended because of the message
        // itself.
        EXPECT_EQ(broker.ended(), c.ended) << c.what;
    }
}

TEST(BrokerServing, TheBrokerEndsWhenTheEngineGoes) {
    ServingBroker broker;
    broker.socket.reset();
    EXPECT_EQ(broker.ended(), Ended::peerGone);
}

TEST(BrokerServing, AClientWhoseBrokerIsGoneFailsEveryRequest) {
    ServingBroker broker;
    // The duplicate gives the Client a socket to own while sendRaw() still uses the broker's.
    Descriptor socket(::dup(broker.socket.get()));
    broker.sendRaw("x", 1);
    // Waiting here makes sure the broker has exited before the Client asks for anything.
    EXPECT_EQ(broker.ended(), Ended::malformed);
    Client client(std::move(socket));
    EXPECT_FALSE(client.openUinput());
    // Tests that no value came back at all; an answer of 0 would count as present and fail here.
    EXPECT_FALSE(client.modifiers());
    EXPECT_FALSE(client.ask({Kind::access, 0}));
}

}  // namespace
}  // namespace vostrel::broker
