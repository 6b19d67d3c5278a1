// Which logind session a process is in, and whether it is the one in front on its seat.
#include <gtest/gtest.h>

#include "platform/broker/session.hpp"

namespace vostrel::broker {
namespace {

// Feeds literal text to three parsers, so no login session is needed: sessionOfCgroup,
// activeOnSeat and displayOfUser. Malformed or unsuitable text must give nullopt or false.
TEST(BrokerSession, TheSessionOfAProcessFromItsCgroup) {
    // The id must be non-empty, hold no path parts and be followed by exactly ".scope", so
    // "session-.scope" and "session-3.scopes" give nothing.
    const struct {
        const char* cgroup;
        std::optional<std::string> session;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/session-3.scope\n", "3"},
        {"0::/user.slice/user-1000.slice/session-c2.scope\n", "c2"},
        {"12:pids:/user.slice/user-1000.slice/session-7.scope\n0::/user.slice/user-1000.slice/session-7.scope\n",
         "7"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-foot.scope\n",
         std::nullopt},
        {"0::/system.slice/cron.service\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-3.scopes\n", std::nullopt},
        {"0::/user.slice/session-../../x.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sessionOfCgroup(c.cgroup), c.session) << c.cgroup;
}

TEST(BrokerSession, ActiveOnASeatOnly) {
    // "INACTIVE=1" contains "ACTIVE=1", so a key has to match from the start of its line. An empty
    // SEAT counts as no seat.
    const struct {
        const char* state;
        bool front;
    } cases[] = {
        {"# This is private data. Do not parse.\nUID=1000\nACTIVE=1\nSTATE=active\nSEAT=seat0\nVTNR=1\n",
         true},
        {"UID=1000\nACTIVE=0\nSTATE=online\nSEAT=seat0\n", false},  // another VT or user in front
        {"UID=1000\nACTIVE=1\nSTATE=active\nREMOTE=1\n", false},    // ssh: no seat
        {"UID=1000\nACTIVE=1\nSEAT=\n", false},
        {"UID=1000\nINACTIVE=1\nSEAT=seat0\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(activeOnSeat(c.state), c.front) << c.state;
    // DISPLAY holds a session id here; the other id in SESSIONS, 9, is not taken.
    EXPECT_EQ(displayOfUser("NAME=ann\nSTATE=active\nDISPLAY=4\nSESSIONS=4 9\n"), "4");
    EXPECT_EQ(displayOfUser("NAME=ann\nSTATE=lingering\n"), std::nullopt);
    // A value with path parts is refused, not returned as an id.
    EXPECT_EQ(displayOfUser("DISPLAY=../sessions/x\n"), std::nullopt);
}

}  // namespace
}  // namespace vostrel::broker
