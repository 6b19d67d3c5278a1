// The real recorder in a real window under Xvfb with openbox: shortcuts typed with XTest on
// the server's US layout become the expected chords, names included.
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickStyle>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ui/editors/action_value.hpp"
#include "test_window.hpp"
#include "view_host.hpp"
#include "x11_session.hpp"

namespace vostrel::testing {
namespace {

// Borrowed from a local of main, which sets it before the tests run; it stays null when the tests
// are only listed.
X11Session* session = nullptr;

// X keysyms, which name symbols rather than physical keys; Latin ones equal their character codes,
// so 0x6b is "k". type() turns them into the server's keycodes.
constexpr std::uint32_t controlL = 0xffe3, shiftL = 0xffe1, superL = 0xffeb, keyK = 0x6b,
                        key1 = 0x31, f5 = 0xffc2, escape = 0xff1b;

// Runs the event loop until the condition holds or the time is up. The condition is asked once
// more at the end, so one that came true in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class RecorderX11 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(injector.open(session->display(), error)) << error;
        rig.running();
        host = std::make_unique<ViewHost>(*rig.controller);
        ASSERT_TRUE(host->load(QStringLiteral("import Vostrel.App\nRecorder { width: 240 }")))
            << host->errors.toStdString();
        capture = host->find(QStringLiteral("capture"));
        ASSERT_TRUE(capture);
        finished = std::make_unique<QSignalSpy>(capture, SIGNAL(finished(QVariant)));
        // XTest keys go to whichever window holds the keyboard focus, so typing must wait until
        // both the window and the capture item have it.
        ASSERT_TRUE(waitFor([&] {
            return QGuiApplication::focusWindow() == &host->window && capture->hasActiveFocus();
        })) << "the window never got the keyboard focus";
    }

    // Presses the keys in order, then releases them in reverse.
    void type(std::initializer_list<std::uint32_t> keysyms) {
        // All keysyms are resolved before the first press, so a missing key ends the method with
        // nothing held down on the server.
        std::vector<std::uint8_t> codes;
        for (std::uint32_t keysym : keysyms) {
            codes.push_back(injector.keycode(keysym));
            ASSERT_NE(codes.back(), 0) << "keysym " << keysym << " is not on the keyboard";
        }
        for (std::uint8_t code : codes) injector.key(code, true);
        // For Super, Shift, 1 the releases run 1, Shift, Super, so the modifiers are still down
        // while the key itself goes up.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) injector.key(*code, false);
        injector.sync();
    }

    std::optional<Chord> recorded() {
        EXPECT_TRUE(waitFor([&] { return finished->count() > 0; })) << "nothing was recorded";
        // The condition is never true, so this spends the full 100 ms handling events and gives an
        // unwanted second result time to show up in the count.
        waitFor([] { return false; }, 100);
        EXPECT_EQ(finished->count(), 1);
        if (finished->isEmpty()) return std::nullopt;
        return chordFrom(finished->first().first());
    }

    Injector injector;
    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
    QQuickItem* capture = nullptr;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(RecorderX11, ControlK) {
    type({controlL, keyK});
    const std::optional<Chord> chord = recorded();
    ASSERT_TRUE(chord);
    EXPECT_EQ(*chord, (Chord{40, Chord::control, "⌃K"}));
}

TEST_F(RecorderX11, SuperShiftOneIsNamedByItsShiftedText) {
    type({superL, shiftL, key1});
    const std::optional<Chord> chord = recorded();
    ASSERT_TRUE(chord);
    // Shift+1 gives "!" on the US layout, so the name ends in that character while the modifiers
    // still list shift.
    EXPECT_EQ(*chord, (Chord{18, Chord::shift | Chord::command, "⇧⌘!"}));
}

TEST_F(RecorderX11, FunctionKeyAlone) {
    type({f5});
    const std::optional<Chord> chord = recorded();
    ASSERT_TRUE(chord);
    EXPECT_EQ(*chord, (Chord{96, 0, "F5"}));
}

TEST_F(RecorderX11, BareLetterWaitsThenEscCancels) {
    type({keyK});
    // The key travels through the X server and comes back later as an event, so the new prompt is
    // waited for rather than read at once.
    ASSERT_TRUE(waitFor([&] {
        return capture->property("text").toString() ==
               QStringLiteral("Add a modifier or press Esc");
    }));
    EXPECT_EQ(finished->count(), 0);
    type({escape});
    ASSERT_TRUE(waitFor([&] { return finished->count() > 0; }));
    EXPECT_FALSE(finished->first().first().isValid());
}

}  // namespace
}  // namespace vostrel::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
    // Declared outside the block that holds the QApplication, so the application closes its X
    // connection before the session is destroyed.
    vostrel::testing::X11Session session;
    if (!session.start()) {
        std::fprintf(stderr, "%s\n", session.error().c_str());
        return 1;
    }
    // The display and the platform name must be in the environment before the QApplication is
    // constructed, since it reads them then.
    session.exportDisplay();
    vostrel::testing::session = &session;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication application(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        result = RUN_ALL_TESTS();
    }
    return result;
}
