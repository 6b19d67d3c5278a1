// The engine over the real named pipes of a link folder, hosted by the test.
#include "engine/engine_link.hpp"

#include <gtest/gtest.h>

#include "engine/mouse_engine.hpp"
#include "fake_preferences.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_process.hpp"
#include "fakes/fake_sink.hpp"
#include "fakes/fake_tap.hpp"
#include "fakes/fake_workspace.hpp"
#include "link/mouse_link.hpp"
#include "platform/runtime/link_folder.hpp"
#include "temporary_folder.hpp"
#include "waiting_scheduler.hpp"

namespace vostrel {
namespace {

using testing::TemporaryFolder;
using testing::WaitingScheduler;

// The folder exists but holds no pipes, and the opener answers that with a null link.
TEST(EngineLink, FolderWithoutPipesCannotBeOpened) {
    WaitingScheduler scheduler;
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    EXPECT_EQ(pipeLinkOpener(scheduler)(folder.path()), nullptr);
}

TEST(EngineLink, EngineStartsOverRealPipesAndAnswersItsHost) {
    WaitingScheduler scheduler;
    TemporaryFolder temporary;
    ASSERT_FALSE(temporary.path().empty());
    auto folder = createLinkFolder(temporary.path());
    ASSERT_TRUE(folder.ok()) << folder.error().description;
    auto host = MouseLink::open(folder.value().path, true, scheduler);
    ASSERT_TRUE(host.ok()) << host.error().description;
    std::vector<EngineMessage> received;
    // The callback is set before the engine exists, so the engine's first message can't be missed.
    host.value()->onMessage = [&](const EngineMessage& message) { received.push_back(message); };

    testing::FakeTap tap;
    testing::FakeSink sink;
    testing::FakeWorkspace workspace;
    testing::FakeAccessibility accessibility;
    testing::FakeProcess process;
    testing::FakeWatch watch;
    testing::FakePreferences preferences;
    // The key has to match the 77 passed in the launch arguments below.
    process.applications[77] = RunningApplication{"/opt/Vostrel.app", false};
    // The launch arguments carry only the folder's uuid, so this must be the directory the link
    // folder was created in.
    process.temporary = temporary.path();
    auto engine = MouseEngine::create(MouseEngine::Ports{scheduler, tap, sink, workspace, workspace,
                                                         accessibility, process, watch, preferences,
                                                         pipeLinkOpener(scheduler)});
    engine->launch({"engine", "--vostrel", "77", folder.value().uuid.text()});
    ASSERT_EQ(process.terminations, 0);

    // The message reaches the callback while the scheduler runs. Comparing the whole list then
    // shows that nothing else has come with it.
    ASSERT_TRUE(scheduler.runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector{EngineMessage::status(true, true)});

    // The two messages go out back to back. Finding the engine visible once it has ended shows
    // that the first one was handled and that the stop did not undo it.
    host.value()->send(EngineMessage::visible(true));
    host.value()->send(EngineMessage::stop());
    ASSERT_TRUE(scheduler.runUntil([&] { return engine->ended(); }));
    EXPECT_TRUE(engine->visible());
    EXPECT_EQ(process.terminations, 1);
    host.value()->closeHost();
}

}  // namespace
}  // namespace vostrel
