#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <source_location>
#include <string>

#include "app/ui/app_bridge.hpp"
#include "harness.hpp"
#include "view_items.hpp"

namespace vostrel::testing {

// A controller on fakes, as the controller's own tests build it.
struct ControllerRig : ControllerTest {
    void TestBody() override {}
    using ControllerTest::accessibility;
    using ControllerTest::complete;
    using ControllerTest::controller;
    using ControllerTest::deliver;
    using ControllerTest::journal;
    using ControllerTest::make;
    using ControllerTest::running;
    using ControllerTest::workspace;
};

// One editor view in a window of its own, on the controller of a rig, which it reaches as the
// program's views do: through App.
class ViewHost {
public:
    explicit ViewHost(Controller& controller) : app(controller) {
        app.attach(engine);
        // The module's qmldir sits at qrc:/Vostrel/App, where the program loads its views from.
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.setColor(QColor(236, 236, 236));
    }
    ~ViewHost() { delete item; }

    // Creates `type` of Vostrel.App (or any QML text when it holds a brace) with the
    // properties, sized to its implicit size or the given one.
    QQuickItem* load(const QString& type, const QVariantMap& properties = {}, QSize size = {}) {
        const QString source = type.contains(QLatin1Char('{'))
                                   ? type
                                   : QStringLiteral("import Vostrel.App\n%1 {}\n").arg(type);
        QQmlComponent component(&engine);
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (!component.isReady()) {
            errors = component.errorString();
            return nullptr;
        }
        QObject* object = component.createWithInitialProperties(properties);
        item = qobject_cast<QQuickItem*>(object);
        if (!item) {
            errors = component.errorString();
            delete object;
            return nullptr;
        }
        item->setParentItem(window.contentItem());
        const auto extent = [](qreal implicit, qreal given) {
            return qMax(1, int(given > 0 ? given : implicit));
        };
        const QSize natural(extent(item->implicitWidth(), item->width()),
                            extent(item->implicitHeight(), item->height()));
        const QSize chosen = size.isValid() ? size : natural;
        item->setSize(chosen);
        window.resize(chosen);
        window.show();
        window.requestActivate();
        settle();
        return item;
    }

    // Lets queued calls and rendering run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The item or object with that objectName anywhere below the window's content, through
    // both the visual tree (delegates, popups) and object children; the test ends, naming it,
    // when there is none.
    template <class T = QQuickItem>
    T* find(const QString& name, std::source_location at = std::source_location::current()) const {
        if (T* found = lookup<T>(name)) return found;
        missingItem(name, at);
    }
    // The same, null when there is none.
    template <class T = QQuickItem>
    T* lookup(const QString& name) const {
        return findIn<T>(window.contentItem(), name);
    }

    template <class T = QQuickItem>
    static T* findIn(QObject* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name)
            if (auto* hit = qobject_cast<T*>(root)) return hit;
        if (auto* item = qobject_cast<QQuickItem*>(root))
            for (QQuickItem* child : item->childItems())
                if (T* hit = findIn<T>(child, name)) return hit;
        for (QObject* child : root->children())
            if (T* hit = findIn<T>(child, name)) return hit;
        return nullptr;
    }

    // The Accessible object attached to the item (the last one, should there be more).
    static QObject* accessible(QObject* item) {
        QObject* attached = nullptr;
        for (QObject* child : item->children())
            if (QString::fromLatin1(child->metaObject()->className()).contains("Accessible"))
                attached = child;
        return attached;
    }

    // Presses a button as a click would, wherever it is scrolled to.
    static void press(QObject* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->property("enabled").toBool()) << qPrintable(button->objectName());
        ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
        settle();
    }

    // A key press with its X key code, delivered to the focused item as the platform would.
    void key(int key, Qt::KeyboardModifiers modifiers, quint32 xKeyCode, const QString& text = {},
             bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, xKeyCode, 0, 0, text, repeat);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, xKeyCode, 0, 0, text, repeat);
        QCoreApplication::sendEvent(&window, &release);
        settle();
    }

    QImage grab() {
        settle();
        return window.grabWindow();
    }

    AppBridge app;
    QQmlEngine engine;
    QQuickWindow window;
    QPointer<QQuickItem> item;
    QString errors;
};

}  // namespace vostrel::testing
