/*
 * Counts the signals that WindowState's setters send and reads back what they stored. A case that
 * counts signals attaches its QSignalSpy before the calls it wants counted, since a spy records
 * only what is emitted after it exists. Two kinds of signal are told apart: those that fire only
 * when a value really changes, and messagePosted and shown, which fire again when the same value
 * is set twice.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include "app/controller/window_state.hpp"

namespace vostrel::testing {
namespace {

// Each plain property: a setter, its notification, and a value other than the first.
struct PlainProperty {
    const char* name;
    // Only a signal without arguments fits this type, so messagePosted and shown, which carry a
    // value, have tests of their own.
    void (WindowState::*changed)();
    std::function<void(WindowState&)> set;
};

TEST(WindowStateTest, EachPropertyNotifiesOnlyWhenItsValueChanges) {
    const PlainProperty properties[] = {
        {"message", &WindowState::messageChanged, [](WindowState& w) { w.setMessage("Saved."); }},
        {"step", &WindowState::stepChanged, [](WindowState& w) { w.setStep(2); }},
        {"showing", &WindowState::showingChanged, [](WindowState& w) { w.setShowing(true); }},
        {"page", &WindowState::pageChanged, [](WindowState& w) { w.setPage("Preferences"); }},
        {"selected", &WindowState::selectedChanged, [](WindowState& w) { w.setSelected(5); }},
        {"editing", &WindowState::editingChanged, [](WindowState& w) { w.setEditing("org.a"); }},
    };
    for (const auto& property : properties) {
        WindowState window;
        QSignalSpy changed(&window, property.changed);
        property.set(window);
        // The repeat must stay silent: a count of 1 shows both that the first call notified and
        // that the second did not.
        property.set(window);
        EXPECT_EQ(changed.count(), 1) << property.name;
    }
}

TEST(WindowStateTest, EveryNoticeIsPostedEvenWhenTheMessageStaysTheSame) {
    WindowState window;
    QSignalSpy posted(&window, &WindowState::messagePosted);
    QSignalSpy changed(&window, &WindowState::messageChanged);
    window.setMessage("Import failed.");
    window.setMessage("Import failed.");
    // Clearing counts as a change but posts nothing: the message goes from empty to the text and
    // back to empty, giving two changes, while only the two texts are posted.
    window.setMessage({});
    ASSERT_EQ(posted.count(), 2);
    EXPECT_EQ(posted.at(1).at(0).toString(), "Import failed.");
    EXPECT_EQ(changed.count(), 2);
}

TEST(WindowStateTest, ShowingIsAnnouncedAtEveryCall) {
    WindowState window;
    QSignalSpy shown(&window, &WindowState::shown);
    window.setShowing(true);
    window.setShowing(true);
    window.setShowing(false);
    ASSERT_EQ(shown.count(), 3);
    EXPECT_TRUE(shown.at(1).at(0).toBool());
    EXPECT_FALSE(shown.at(2).at(0).toBool());
}

TEST(WindowStateTest, AWithdrawnNoticeGoesOnlyWhileItIsStillShown) {
    WindowState window;
    window.setMessage("Vostrel Mouse stopped.");
    window.withdraw("Something else.");
    EXPECT_EQ(window.message(), "Vostrel Mouse stopped.");
    window.withdraw("");
    EXPECT_EQ(window.message(), "Vostrel Mouse stopped.");
    // Attached after setMessage, so that the notice's own posting is not counted.
    QSignalSpy posted(&window, &WindowState::messagePosted);
    window.withdraw("Vostrel Mouse stopped.");
    EXPECT_EQ(window.message(), "");
    EXPECT_EQ(posted.count(), 0);
}

TEST(WindowStateTest, ResetReturnsToTheFirstPageOfTheGlobalProfile) {
    WindowState window;
    window.setStep(3);
    window.setPage("Preferences");
    window.setEditing("org.example.Editor");
    window.setSelected(7);
    window.setMessage("Kept.");
    window.reset();
    EXPECT_EQ(window.step(), 0);
    EXPECT_EQ(window.page(), "Mouse");
    EXPECT_EQ(window.editing(), "*");
    EXPECT_EQ(window.selected(), 3);
    // The message tells what the reset did or why it failed: it is not the reset's to clear.
    EXPECT_EQ(window.message(), "Kept.");
}

}  // namespace
}  // namespace vostrel::testing
