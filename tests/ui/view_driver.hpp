#pragma once

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ui/app_bridge.hpp"
#include "app/ui/views.hpp"
#include "fake_program.hpp"

namespace vostrel::testing {

// A program on fakes with its views, and the few ways a person touches them.
class ViewTest : public ::testing::Test {
protected:
    void start(Config config = FakeProgram::setUp(), bool active = true) {
        program = std::make_unique<FakeProgram>(std::move(config));
        if (active) program->activate();
        views = std::make_unique<Views>(*program->controller);
    }

    void TearDown() override {
        views.reset();
        program.reset();
    }

    Controller& controller() { return *program->controller; }

    QQuickWindow* openSettings() { return open(views->settingsWindow()); }
    QQuickWindow* openTray() { return open(views->trayWindow()); }

    // Shows a window of the views and waits until it is on screen and settled.
    static QQuickWindow* open(QQuickWindow* window) {
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        settle(window);
        return window;
    }

    // Lets bindings, layouts and polish catch up with the state.
    static void settle(QQuickWindow* window) {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // Views a page change replaced, which the event loop would delete.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (window && window->isVisible()) (void)window->grabWindow();
        }
    }

    // By object name, through the object tree and the item tree (view delegates sit only in
    // the latter).
    static QObject* find(QQuickWindow* window, const char* name) {
        if (!window) return nullptr;
        if (auto* found = window->findChild<QObject*>(QLatin1String(name))) return found;
        return findItem(window->contentItem(), QLatin1String(name));
    }
    static QObject* findItem(QQuickItem* root, QLatin1String name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        if (auto* found = root->findChild<QObject*>(name)) return found;
        for (QQuickItem* child : root->childItems())
            if (auto* found = findItem(child, name)) return found;
        return nullptr;
    }
    static QQuickItem* item(QQuickWindow* window, const char* name) {
        return qobject_cast<QQuickItem*>(find(window, name));
    }

    // Visible on screen: the item and every item above it.
    static bool shown(QQuickWindow* window, const char* name) {
        QQuickItem* found = item(window, name);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }

    static std::string text(QQuickWindow* window, const char* name) {
        QObject* found = find(window, name);
        return found ? found->property("text").toString().toStdString() : std::string("<none>");
    }

    static bool enabled(QQuickWindow* window, const char* name) {
        QQuickItem* found = item(window, name);
        return found && found->isEnabled();
    }

    // A left click at the middle of the item, as the pointer would.
    void click(QQuickWindow* window, const char* name) {
        QQuickItem* found = item(window, name);
        ASSERT_NE(found, nullptr) << name;
        ASSERT_TRUE(found->isVisible()) << name;
        ASSERT_EQ(found->window(), window) << name << " is not on screen";
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle(window);
    }

    std::unique_ptr<FakeProgram> program;
    std::unique_ptr<Views> views;
};

}  // namespace vostrel::testing
