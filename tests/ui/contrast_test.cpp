/*
 * Measures the contrast of the application's views as they are drawn, in a light and a dark
 * palette, and then tests the measuring itself. ContrastTest sets the palette, starts the program
 * on a sample configuration and brings up one state after another; expectReadable lets each
 * settle, takes a picture of the window and passes both to Contrast::faults. The last two tests
 * check known ratios and small scenes whose result is known beforehand.
 */
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contrast.hpp"
#include "every_view.hpp"
#include "palettes.hpp"
#include "sample.hpp"
#include "scene.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

// Every page, step, the picker and the tray panel as the screenshots show them, in light and
// dark: texts at least 4.5:1 against what is drawn behind them, symbols at least 3:1.
class ContrastTest : public ViewTest, public ::testing::WithParamInterface<bool> {
protected:
    // The palette is set here so that it is in place before a test calls start() and opens a
    // window.
    void SetUp() override {
        before_ = QApplication::palette();
        QApplication::setPalette(GetParam() ? screenshots::darkPalette()
                                            : screenshots::lightPalette());
    }
    // The base class tears down first, so the old palette returns only after that. It is shared by
    // the whole process and would otherwise carry over into later tests.
    void TearDown() override {
        ViewTest::TearDown();
        QApplication::setPalette(before_);
    }

    void expectReadable(QQuickWindow* window, const std::string& what) {
        // The picture is compared with the items' current places and colours, so the window must
        // have come to rest before it is grabbed.
        settle(window);
        const QImage picture = window->grabWindow();
        ASSERT_FALSE(picture.isNull()) << what;
        const QStringList faults = Contrast::faults(window, picture);
        EXPECT_TRUE(faults.isEmpty()) << what << (GetParam() ? " (dark)" : " (light)") << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }

private:
    QPalette before_;
};

TEST_P(ContrastTest, EveryPageAndThePicker) {
    start(screenshots::sampleConfig());
    QQuickWindow* window = openSettings();
    controller().window().setEditing("org.mozilla.firefox");
    everyPage(controller(), [&](const std::string& page) { expectReadable(window, page); });
    controller().window().setPage("Mouse");
    settle(window);
    QQuickItem* push = item(window, "mappingButton");
    ASSERT_NE(push, nullptr);
    // The picker is opened by the row's "picking" property, and the button lies somewhere inside
    // that row, so the row is looked up through its parents.
    QQuickItem* row = mappingRowOf(push);
    ASSERT_NE(row, nullptr);
    row->setProperty("picking", true);
    expectReadable(window, "the picker");
}

TEST_P(ContrastTest, EveryWalkthroughStep) {
    Config config;
    // With setup unfinished the settings window shows the walkthrough instead of the pages.
    config.setup = false;
    start(config);
    QQuickWindow* window = openSettings();
    for (int step = 0; step < 4; ++step) {
        controller().window().setStep(step);
        expectReadable(window, "step " + std::to_string(step));
    }
}

TEST_P(ContrastTest, TheTrayPanel) {
    start(screenshots::sampleConfig());
    expectReadable(openTray(), "tray panel");
}

INSTANTIATE_TEST_SUITE_P(Themes, ContrastTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

// The check itself: the WCAG figures, and a grey text on grey found wanting.
TEST(ContrastCheck, MeasuresAsWcagDoes) {
    EXPECT_NEAR(Contrast::ratio(Qt::black, Qt::white), 21.0, 0.01);
    // This grey falls just short of the 4.5 needed for text, so a small error in the formula would
    // turn the verdict.
    EXPECT_NEAR(Contrast::ratio(QColor("#777777"), Qt::white), 4.48, 0.01);
    // Blue weighs only 0.0722 in the luminance: (0.0722 + 0.05) / (0.0232 + 0.05) is about 1.67,
    // too little even for a symbol.
    EXPECT_NEAR(Contrast::ratio(QColor("#0000ff"), QColor("#2a2a2c")), 1.67, 0.01);
    EXPECT_NEAR(Contrast::ratio(Qt::white, Qt::white), 1.0, 0.001);
}

// Pale text on white is found wanting where it is drawn, and not where a clipping list has
// scrolled it out of sight, whatever the window shows in its place.
class ContrastCheckScene : public ViewTest {};

TEST_F(ContrastCheckScene, JudgesOnlyWhatClippingLeavesDrawn) {
    // The grey #bbbbbb on white has a ratio of about 1.9. The list covers y 100 to 160 and is
    // scrolled by 200, so a label at 220 is drawn at 100 + 220 - 200 = 120, in sight, while one at
    // 150 would be at 50, above the list, and is clipped.
    const struct {
        const char* scene;
        bool faulty;
    } cases[] = {
        {"Label { y: 20; text: 'pale'; color: '#bbbbbb' }", true},
        {"Flickable { y: 100; width: 200; height: 60; contentHeight: 400; contentY: 200\n"
         "  clip: true\n"
         "  Label { y: 220; text: 'pale in sight'; color: '#bbbbbb' } }",
         true},
        {"Flickable { y: 100; width: 200; height: 60; contentHeight: 400; contentY: 200\n"
         "  clip: true\n"
         "  Label { y: 150; text: 'pale scrolled away'; color: '#bbbbbb' } }",
         false},
    };
    for (const auto& c : cases) {
        // The engine is declared before the scene so that it outlives the window made with it.
        QQmlEngine engine;
        const std::unique_ptr<QQuickWindow> scene = showScene(engine, c.scene);
        ASSERT_NE(scene, nullptr);
        QQuickWindow* window = scene.get();
        settle(window);
        const QStringList faults = Contrast::faults(window, window->grabWindow());
        EXPECT_EQ(!faults.isEmpty(), c.faulty)
            << c.scene << "\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
}  // namespace vostrel::testing
