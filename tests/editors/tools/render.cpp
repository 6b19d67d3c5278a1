// Renders the editor views to PNG files on the offscreen platform, to look at them:
//   ui_editors_render OUTPUT_FOLDER [dark]
#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QQuickStyle>
#include <QStyleHints>

#include <cstdio>
#include <functional>

#include "view_host.hpp"

// The views' QML module, linked in.
Q_IMPORT_QML_PLUGIN(Vostrel_AppPlugin)

using namespace vostrel;
using namespace vostrel::testing;

namespace {

// Both palettes have to agree: main spells these colours again in hex for the pane, so QColor(42,
// 42, 44) here is '#2a2a2c' there. If only one is changed, controls that inherit from the pane no
// longer match those that use the application palette. Text dims only in the Disabled group.
QPalette darkPalette() {
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text =
            group == QPalette::Disabled ? QColor(110, 110, 115) : QColor(235, 235, 235);
        p.setColor(group, QPalette::Window, QColor(30, 30, 31));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, QColor(42, 42, 44));
        p.setColor(group, QPalette::AlternateBase, QColor(50, 50, 52));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, QColor(58, 58, 60));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(10, 132, 255));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(74, 74, 76));
        p.setColor(group, QPalette::Midlight, QColor(63, 63, 65));
        p.setColor(group, QPalette::Mid, QColor(44, 44, 46));
        p.setColor(group, QPalette::Dark, QColor(22, 22, 23));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
        p.setColor(group, QPalette::ToolTipBase, QColor(58, 58, 60));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(142, 142, 147));
    }
    return p;
}

// The path goes to standard output only once the file is written, so the output lists just the
// pictures made; a null image fails here too.
bool save(ViewHost& host, const QString& folder, const QString& name) {
    const QImage image = host.grab();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "Could not write %s.\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

// Exit codes: 2 when no folder is given, 1 when at least one picture failed to load or to be
// written, 0 otherwise.
int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // value already in the environment is replaced.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The style must be set before the first QML that imports Qt Quick Controls is loaded; after
    // that it has no effect.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Checked after QApplication has taken the options it knows out of argc and argv, so argv[1]
    // is the folder even when Qt options come first.
    if (argc < 2) {
        std::fprintf(stderr, "Give the folder to write the pictures to.\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The controls take the palette when the style loads: one appearance per run.
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    if (dark) QApplication::setPalette(darkPalette());
    bool ok = true;

    {
        // Keeps both appearances apart in one folder: mouse-light.png beside mouse-dark.png.
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const QColor background = dark ? QColor(30, 30, 31) : QColor(236, 236, 236);
        // Each view sits on a pane carrying the appearance's palette, which its controls inherit.
        const QString palette =
            dark ? QStringLiteral(
                       "palette.window: '#1e1e1f'; palette.windowText: '#ebebeb'; palette.base: "
                       "'#2a2a2c';"
                       "palette.text: '#ebebeb'; palette.button: '#3a3a3c'; palette.buttonText: "
                       "'#ebebeb';"
                       "palette.highlight: '#0a84ff'; palette.highlightedText: 'white';"
                       "palette.light: '#4a4a4c'; palette.midlight: '#3f3f41'; palette.mid: "
                       "'#2c2c2e';"
                       "palette.dark: '#161617'; palette.shadow: 'black'; palette.placeholderText: "
                       "'#8e8e93';"
                       "palette.toolTipBase: '#3a3a3c'; palette.toolTipText: '#ebebeb'")
                 : QStringLiteral("palette.window: '#ececec'");
        // The numbers take %1 and %2, then the two-argument arg fills in palette and view in a
        // single pass, so a percent sign in either text is not taken for a place marker. For the
        // mouse picture the Pane gets width 268 and height 400, and ViewHost::load sizes the
        // window from these.
        const auto wrap = [&](const QString& view, int width, int height) {
            return QStringLiteral(
                       "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\n"
                       "import Vostrel.App\n"
                       "Pane { padding: 0; width: %1; height: %2; %3\n%4\n}")
                .arg(width)
                .arg(height)
                .arg(palette, view);
        };
        // Each picture has a rig and a host of its own, so no state carries over to the next.
        // prepare runs before the view exists, which is then created on the finished state; act
        // runs on the loaded view, for changes that need its items. The host, declared later, is
        // destroyed before the rig.
        const auto render = [&](const QString& name, const QString& qml,
                                const std::function<void(ControllerRig&)>& prepare,
                                const std::function<void(ViewHost&)>& act = {}) {
            ControllerRig rig;
            Controller& c = rig.running();
            c.window().setShowing(true);
            prepare(rig);
            ViewHost host(c);
            host.window.setColor(background);
            if (!host.load(qml)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(host.errors));
                ok = false;
                return;
            }
            // act may be left out, and calling an empty std::function would throw. prepare has no
            // such check, which is why pictures without preparation pass nothing.
            if (act) act(host);
            // With &= the save runs even when ok is already false. grab settles the event loop
            // first, so changes made by act are in the picture.
            ok &= save(host, folder, name + suffix);
        };
        const auto nothing = [](ControllerRig&) {};

        // Works only for QML that sets objectName 'view'; find ends the run when there is no such
        // item.
        const auto view = [](ViewHost& host) { return host.find(QStringLiteral("view")); };

        render(QStringLiteral("mouse"),
               wrap(QStringLiteral("Mouse { objectName: 'view'; x: 20; y: 20 }"), 268, 400),
               [](ControllerRig& rig) {
                   rig.controller->window().setSelected(4);
                   rig.deliver(EngineMessage::button(3, true));
               });

        render(QStringLiteral("mapping"),
               wrap(QStringLiteral(
                        "ColumnLayout { x: 16; y: 16; width: 388; spacing: 12\n"
                        "Mapping { Layout.fillWidth: true; button: 3; trigger: 'Single click' }\n"
                        "Mapping { Layout.fillWidth: true; button: 3; trigger: 'Double click' }\n"
                        "Mapping { Layout.fillWidth: true; button: 3; trigger: 'Long press' }\n"
                        "Mapping { Layout.fillWidth: true; button: 3; trigger: 'Click and hold' }\n"
                        "}"),
                    420, 190),
               [](ControllerRig& rig) {
                   // A copy, handed back whole by setConfig. The Editor profile is added before
                   // at() asks for it, since at() throws on a missing key.
                   Config config = rig.controller->settings().config();
                   config.profiles.emplace("org.example.Editor", Profile{"Editor", {}});
                   // A rule's key is the button, a slash and the trigger, so this one belongs to
                   // the row with button 3 and 'Long press'. It goes in the "*" profile, the next
                   // two in the Editor's, and Double click is given none.
                   config.profiles.at("*").rules.emplace(
                       "3/Long press",
                       Action::keys({Chord{40, Chord::command, "⌘K"},
                                     Chord{37, Chord::control | Chord::shift, "⌃⇧L"}}));
                   config.profiles.at("org.example.Editor")
                       .rules.emplace("3/Single click", Action::preset("Next desktop"));
                   config.profiles.at("org.example.Editor")
                       .rules.emplace("3/Click and hold",
                                      Action::open(Url::file("/home/me/Notes/Plan.txt", false)));
                   rig.controller->settings().setConfig(config);
                   rig.controller->window().setEditing(QStringLiteral("org.example.Editor"));
               });

        render(QStringLiteral("picker"),
               wrap(QStringLiteral("ActionPicker { objectName: 'view'; inherit: true }"), 316, 454),
               nothing);
        render(QStringLiteral("picker-sequence"),
               wrap(QStringLiteral("ActionPicker { objectName: 'view' }"), 316, 454), nothing,
               [&](ViewHost& host) {
                   auto* model = view(host)->property("choices").value<QObject*>();
                   const Action keys = Action::keys(
                       {Chord{40, Chord::command, "⌘K"}, Chord{37, Chord::control, "⌃L"}});
                   model->setProperty("current", QVariant::fromValue(keys));
                   model->setProperty("recording", true);
                   // Lets the view react to both properties before the y of fixed is read.
                   ViewHost::settle();
                   auto* scroll = host.find(QStringLiteral("scroll"));
                   auto* fixed = host.find(QStringLiteral("fixed"));
                   // Scrolls until fixed is 10 below the top edge: with its y at 300, contentY
                   // becomes 290.
                   if (scroll && fixed)
                       if (auto* flick = scroll->property("contentItem").value<QQuickItem*>())
                           flick->setProperty("contentY", fixed->y() - 10);
               });
        render(QStringLiteral("picker-search-desk"),
               wrap(QStringLiteral("ActionPicker { objectName: 'view'; inherit: true }"), 316, 454),
               nothing, [&](ViewHost& host) {
                   host.find(QStringLiteral("search"))->setProperty("text", QStringLiteral("desk"));
               });
        render(QStringLiteral("picker-open"),
               wrap(QStringLiteral("Mapping { objectName: 'view'; x: 16; y: 16; width: 408; "
                                   "button: 3 }"),
                    440, 520),
               nothing, [&](ViewHost& host) { view(host)->setProperty("picking", true); });

        for (int step = 0; step < 4; ++step)
            render(QStringLiteral("welcome-%1").arg(step),
                   wrap(QStringLiteral("Welcome { objectName: 'view'; anchors.fill: parent }"), 800,
                        440),
                   [step](ControllerRig& rig) {
                       Config config = rig.controller->settings().config();
                       config.setup = false;
                       rig.controller->settings().setConfig(config);
                       // Steps 2 and 3 lie beyond the access check, so they are drawn with access
                       // granted.
                       if (step >= 2) rig.deliver(EngineMessage::status(true, true));
                       rig.controller->window().setStep(step);
                       // Sent after setStep, so the press arrives while the finding step is the
                       // current one.
                       if (step == 2) rig.deliver(EngineMessage::button(3, true));
                   });
        // Going by the texts the Welcome tests expect, the first flag is access granted and the
        // second a working listener: here there is access but no listener.
        render(QStringLiteral("access-unavailable"),
               wrap(QStringLiteral("Access { x: 16; y: 16; width: 428 }"), 460, 110),
               [](ControllerRig& rig) { rig.deliver(EngineMessage::status(true, false)); });
        render(QStringLiteral("access-active"),
               wrap(QStringLiteral("Access { x: 16; y: 16; width: 428 }"), 460, 80),
               [](ControllerRig& rig) { rig.deliver(EngineMessage::status(true, true)); });
    }
    return ok ? 0 : 1;
}
