#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace vostrel::testing {

// A check's own small scene: `body` (QtQuick and its Controls imported) in a white 200 × 200
// window, shown. Null, with a test failure naming the scene, when it does not load.
inline std::unique_ptr<QQuickWindow> showScene(QQmlEngine& engine, const char* body) {
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                     "Window { width: 200; height: 200\n%1\n}")
                          .arg(QString::fromUtf8(body))
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/Scene.qml")));
    std::unique_ptr<QObject> made(component.create());
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    EXPECT_NE(window, nullptr) << body << component.errorString().toStdString();
    if (!window) return nullptr;
    made.release();
    std::unique_ptr<QQuickWindow> shown(window);
    shown->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.get())) << body;
    return shown;
}

}  // namespace vostrel::testing
