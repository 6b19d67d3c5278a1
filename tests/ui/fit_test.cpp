/*
 * Brings every view of the application to its smallest and its default size and asks
 * Reach::unreachable what the user could not get to there. The FitTest helpers supply the sizes, a
 * configuration with a long title and the check, which lets the window settle before it looks. The
 * tests go through the pages, the walkthrough, the picker and the tray panel, while others pin the
 * limits of the window sizes. The last test runs the same check on small scenes with a known
 * answer, so that an empty list of faults can be relied on.
 */
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

#include <gtest/gtest.h>

#include <string>

#include "every_view.hpp"
#include "reach.hpp"
#include "sample.hpp"
#include "scene.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

// Every page, step and panel at the smallest sizes it meets: nothing lies where neither the
// window nor a scroll bar reaches it.
class FitTest : public ViewTest {
protected:
    // The message names the state and the size, since one test runs through many of both and
    // carries on after a failure.
    void expectReachable(QQuickWindow* window, const std::string& what) {
        settle(window);
        const QStringList faults = Reach::unreachable(window);
        EXPECT_TRUE(faults.isEmpty())
            << what << " at " << window->width() << "x" << window->height() << ":\n"
            << faults.join(QLatin1Char('\n')).toStdString();
    }

    // The window's minimum size, and the default size.
    static QList<QSize> sizes(QQuickWindow* window) {
        // The minimum is read from the window itself, so a changed minimum is tested without an
        // edit here.
        return {window->minimumSize(), QSize(860, 580)};
    }

    // The screenshots' configuration, with a long title to fit.
    static Config mapped() {
        Config config = screenshots::sampleConfig();
        // The parse result is dereferenced unchecked, so the address written here has to be one
        // that Url::parse accepts.
        config.profiles.at("*").rules["3/Long press"] =
            Action::open(*Url::parse("https://example.com/a/rather/long/address/to/show"));
        return config;
    }
};

// The height limit leaves 31 of the 441 units for the title bar. The width has a lower bound as
// well, so the minimum must stay from 480 to 780.
TEST_F(FitTest, TheMinimumSizeFitsTheSmallScreensOfScaleTwo) {
    start(mapped());
    QQuickWindow* window = openSettings();
    // 882 device pixels high at scale 2 leave 441, less the title bar.
    EXPECT_LE(window->minimumHeight(), 410);
    EXPECT_LE(window->minimumWidth(), 780);
    EXPECT_GE(window->minimumWidth(), 480);
}

TEST_F(FitTest, EveryPageIsReachedAtEverySize) {
    start(mapped());
    QQuickWindow* window = openSettings();
    for (const QSize size : sizes(window)) {
        window->resize(size);
        everyPage(controller(), [&](const std::string& state) { expectReachable(window, state); });
        // Without access the pages show a different state, which needs its own check at this size.
        program->status(false, false);
        for (const char* page : {"Mouse", "General"}) {
            controller().window().setPage(page);
            expectReachable(window, std::string(page) + " without access");
        }
        // Brings access back, or the next size would go through all its pages in the state without
        // access.
        program->activate();
    }
}

TEST_F(FitTest, EveryWalkthroughStepIsReachedAtEverySize) {
    Config config;
    config.setup = false;
    start(config);
    QQuickWindow* window = openSettings();
    for (const QSize size : sizes(window)) {
        window->resize(size);
        for (int step = 0; step < 4; ++step) {
            controller().window().setStep(step);
            expectReachable(window, "step " + std::to_string(step));
        }
    }
}

TEST_F(FitTest, ThePickerIsReachedAtEverySize) {
    start(mapped());
    QQuickWindow* window = openSettings();
    for (const QSize size : sizes(window)) {
        window->resize(size);
        for (const char* page : {"Mouse", "Button Mappings"}) {
            controller().window().setPage(page);
            // The selected button must be 3, as the row looked up below on the mappings page
            // belongs to that button.
            controller().window().setSelected(3);
            settle(window);
            // The two pages give the item different names; from either one mappingRowOf climbs to
            // the row that owns the picker.
            QQuickItem* row =
                item(window, page == std::string("Mouse") ? "mappingButton" : "row:3/Single click");
            ASSERT_NE(row, nullptr) << page;
            QQuickItem* mapping = mappingRowOf(row);
            ASSERT_NE(mapping, nullptr) << page;
            mapping->setProperty("picking", true);
            expectReachable(window, std::string("picker on ") + page);
            // Closes the picker, so that the next page or size starts without one open.
            mapping->setProperty("picking", false);
        }
    }
}

// The panel is checked at the size it opens with, as it cannot be resized.
TEST_F(FitTest, TheTrayPanelShowsEverything) {
    start(mapped());
    expectReachable(openTray(), "tray panel");
}

// A window whose minimum and maximum sizes are equal is one sway floats; the settings window
// has a range.
TEST_F(FitTest, TheTrayPanelIsFixedInSizeAndTheWindowIsNot) {
    start(mapped());
    QQuickWindow* tray = openTray();
    EXPECT_EQ(tray->minimumSize(), tray->size());
    EXPECT_EQ(tray->maximumSize(), tray->size());
    QQuickWindow* window = openSettings();
    EXPECT_LT(window->minimumWidth(), window->maximumWidth());
    EXPECT_LT(window->minimumHeight(), window->maximumHeight());
    EXPECT_GE(window->width(), window->minimumWidth());
}

// The check itself, on small scenes: content beyond the window or beyond what scrolling shows,
// and content larger than its scroll area with no scroll bar drawn.
TEST_F(FitTest, TheCheckSeesCutAndUnmarkedContent) {
    // The plain labels test the window's edges: y 150 is inside, y 210 is below. In a scrolled
    // area 600 high a label at 550 counts as reachable only with a bar that is always drawn; the
    // default bar fades when nothing moves. With no bar even a label at y 10 fails the scene,
    // because nothing tells that there is more. A label at 350 in content 300 high cannot be
    // scrolled to, bar or not.
    const struct {
        const char* scene;
        bool reachable;
    } cases[] = {
        {"Label { y: 150; text: 'in sight' }", true},
        {"Label { y: 210; text: 'below the window' }", false},
        {"Label { x: 190; text: 'past the right edge' }", false},
        {"Flickable { anchors.fill: parent; contentHeight: 600; clip: true\n"
         "  ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }\n"
         "  Label { y: 550; text: 'scrolled to' } }",
         true},
        {"Flickable { anchors.fill: parent; contentHeight: 600; clip: true\n"
         "  ScrollBar.vertical: ScrollBar {}\n"
         "  Label { y: 550; text: 'a bar only while moving' } }",
         false},
        {"Flickable { anchors.fill: parent; contentHeight: 600; clip: true\n"
         "  Label { y: 10; text: 'no bar at all' } }",
         false},
        {"Flickable { anchors.fill: parent; contentHeight: 300; clip: true\n"
         "  ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }\n"
         "  Label { y: 350; text: 'beyond the content' } }",
         false},
        {"Flickable { anchors.fill: parent; interactive: false; clip: true\n"
         "  Label { y: 250; text: 'cannot scroll' } }",
         false},
        {"ScrollView { anchors.fill: parent; contentHeight: 600\n"
         "  ScrollBar.vertical.policy: ScrollBar.AlwaysOn\n"
         "  Label { y: 550; text: 'in a scroll view' } }",
         true},
    };
    for (const auto& c : cases) {
        // Each scene gets a fresh engine, declared first so that the window is destroyed before
        // it.
        QQmlEngine engine;
        const std::unique_ptr<QQuickWindow> scene = showScene(engine, c.scene);
        ASSERT_NE(scene, nullptr);
        QQuickWindow* window = scene.get();
        settle(window);
        // Just whether faults exist is compared; the list itself is printed to show which item was
        // judged wrongly.
        EXPECT_EQ(Reach::unreachable(window).isEmpty(), c.reachable)
            << c.scene << "\n"
            << Reach::unreachable(window).join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
}  // namespace vostrel::testing
