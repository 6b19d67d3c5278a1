#pragma once

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>

#include "app/ui/app_bridge.hpp"
#include "app/ui/views.hpp"
#include "fake_program.hpp"
#include "view_items.hpp"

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
    // the latter); null when there is none.
    static QObject* lookup(QQuickWindow* window, const char* name) {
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
    // The same, ending the test with the name when there is none.
    static QObject* find(QQuickWindow* window, const char* name,
                         std::source_location at = std::source_location::current()) {
        if (QObject* found = lookup(window, name)) return found;
        missingItem(QLatin1String(name), at);
    }
    static QQuickItem* item(QQuickWindow* window, const char* name,
                            std::source_location at = std::source_location::current()) {
        if (auto* found = qobject_cast<QQuickItem*>(lookup(window, name))) return found;
        missingItem(QLatin1String(name), at);
    }

    // Visible on screen: the item and every item above it.
    static bool shown(QQuickWindow* window, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(lookup(window, name));
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }

    static std::string text(QQuickWindow* window, const char* name) {
        QObject* found = lookup(window, name);
        return found ? found->property("text").toString().toStdString() : std::string("<none>");
    }

    static bool enabled(QQuickWindow* window, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(lookup(window, name));
        return found && found->isEnabled();
    }

    // The item, scrolled into the window's view as a person scrolls before pointing at it.
    static QQuickItem* inView(QQuickWindow* window, const char* name,
                              std::source_location at = std::source_location::current()) {
        QQuickItem* found = item(window, name, at);
        scrollIntoView(found);
        settle(window);
        return found;
    }

    // A left click at the middle of the item, as the pointer would, scrolled to first.
    void click(QQuickWindow* window, const char* name,
               std::source_location at = std::source_location::current()) {
        QQuickItem* found = inView(window, name, at);
        ASSERT_TRUE(found->isVisible()) << name;
        ASSERT_EQ(found->window(), window) << name << " is not on screen";
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        ASSERT_TRUE(QRectF(QPointF(), window->size()).contains(centre))
            << name << " lies outside the window, at " << centre.x() << ", " << centre.y();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle(window);
    }

    std::unique_ptr<FakeProgram> program;
    std::unique_ptr<Views> views;
};

}  // namespace vostrel::testing
