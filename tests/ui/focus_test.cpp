#include <QQuickWindow>

#include <gtest/gtest.h>

#include "sample.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

class FocusTest : public ViewTest {};

// An alert and a confirmation open with the focus, and its ring, on the button Return presses.
TEST_F(FocusTest, DialogsOpenOnTheirDefaultButton) {
    start(screenshots::sampleConfig());
    QQuickWindow* window = openSettings();
    window->requestActivate();
    const auto focusedOn = [&](const char* name) {
        settle(window);
        QQuickItem* button = item(window, name);
        return button && button->hasActiveFocus() && button->property("visualFocus").toBool();
    };
    controller().window().setMessage("Profile limit reached.");
    EXPECT_TRUE(focusedOn("messageOk"));
    controller().window().setMessage("");

    controller().window().setPage("Application Profiles");
    controller().window().setEditing("org.mozilla.firefox");
    settle(window);
    click(window, "deleteProfile");
    EXPECT_TRUE(focusedOn("confirmAction"));
}

}  // namespace
}  // namespace vostrel::testing
