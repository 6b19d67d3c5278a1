#include <gtest/gtest.h>

#include "app/ui/editors/shell_shadow.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

constexpr int m = ShellShadow::margin;

TEST(ShellShadow, BlursTheShellsEdge) {
    const QImage shadow = ShellShadow::render(12, 1);
    ASSERT_EQ(shadow.size(), QSize(228 + 2 * m, 350 + 2 * m));
    // Well inside the shell: full cover; on its bottom edge about half; 12 beyond it, almost none.
    EXPECT_GT(qAlpha(shadow.pixel(m + 114, m + 200)), 250);
    EXPECT_NEAR(qAlpha(shadow.pixel(m + 114, m + 341)), 128, 30);
    EXPECT_LT(qAlpha(shadow.pixel(m + 114, m + 341 + 12)), 20);
    EXPECT_EQ(qAlpha(shadow.pixel(1, 1)), 0);
    // Wider than the shell itself: the blur reaches past the outline.
    EXPECT_GT(qAlpha(shadow.pixel(m + 114, m + 341 + 4)), 20);
}

TEST(ShellShadow, IsPaintedBelowTheMouse) {
    ControllerRig rig;
    ViewHost host(rig.running());
    ASSERT_TRUE(
        host.load(QStringLiteral("import QtQuick\nimport Vostrel.App\n"
                                 "Item { width: 300; height: 420\n"
                                 "Mouse { x: 40; y: 20 } }")))
        << host.errors.toStdString();
    const QImage image = host.grab();
    const QColor background = image.pixelColor(2, 2);
    // Just below the base (which ends at 346 in the box) the shadow darkens the background.
    const QColor under = image.pixelColor(40 + 114, 20 + 350);
    EXPECT_LT(under.lightness(), background.lightness() - 10);
    EXPECT_EQ(image.pixelColor(40 + 114, 20 + 350 + 40), background);
}

}  // namespace
}  // namespace vostrel::testing
