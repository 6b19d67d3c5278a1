// vostrel-screenshots: renders every page of the settings window, the walkthrough steps and
// the tray panel, in light and dark, to PNG files, with a controller on fakes. Runs on the
// offscreen platform, so it needs no display.
//
//     vostrel-screenshots [output folder]      (default: ./screenshots)

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

#include <cstdio>

#include "app/ui/app_bridge.hpp"
#include "app/ui/ui_setup.hpp"
#include "app/ui/views.hpp"
#include "fake_program.hpp"
#include "palettes.hpp"
#include "sample.hpp"

namespace {

using vostrel::testing::FakeProgram;

// Without an event loop running, views replaced by a page change are only deleted on request.
void settle() {
    // Handling events can post new ones, so the two calls repeat. Five rounds is a fixed number,
    // not a wait until the queue is empty.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool save(QQuickWindow* window, const QString& path) {
    settle();
    // The first grab polishes the layouts that changed since the last frame; the second
    // shows them.
    (void)window->grabWindow();
    settle();
    const QImage image = window->grabWindow();
    // A failure is reported and returned but does not end the run: main() goes on with the other
    // pictures and exits with 1.
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "Could not write %s.\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The first object under `root` (object tree and item tree) that `accept` takes.
template <class Accept>
QObject* findObject(QObject* root, Accept accept) {
    if (!root) return nullptr;
    if (accept(root)) return root;
    // Depth first, through both trees, because a QML item's visual parent need not be its QObject
    // parent and one tree alone could miss it. An object in both trees can be tested twice, so
    // `accept` must have no side effects.
    for (QObject* child : root->children())
        if (QObject* found = findObject(child, accept)) return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findObject(child, accept)) return found;
    return nullptr;
}

// The mapping row of the editors for a trigger on the shown page, if the editors are built in.
QObject* mappingRow(QQuickWindow* window, const char* trigger) {
    // A row is known by its properties, not by a type or object name: it has `picking`, and its
    // `trigger` equals the wanted text. Renaming either in QML makes this give null, and the
    // callers then skip the picker pictures without an error.
    return findObject(window->contentItem(), [&](QObject* object) {
        return object->metaObject()->indexOfProperty("picking") >= 0 &&
               object->property("trigger").toString() == QLatin1String(trigger);
    });
}

// `name` goes into the file name and `page` to setPage(): the first shot in the light theme gives
// settings-1-mouse-light.png.
struct Shot {
    QString name;
    QString page;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Has to be set before the QApplication is constructed, which picks the platform then. A value
    // from the environment wins, so the same pictures can be drawn on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vostrel::prepareApplication();
    QApplication application(argc, argv);
    vostrel::configureApplication(application);

    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // mkpath() also succeeds for a folder that already exists; a relative one is made in the
    // working directory.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Could not create the folder %s.\n", qPrintable(folder));
        return 1;
    }
    const QDir out(folder);
    // Cleared by a picture that could not be written. A window that could not be made ends the run
    // at once instead.
    bool ok = true;

    for (const bool dark : {false, true}) {
        // Set before the views of this pass are created. Each scene below builds its own program
        // and views, so selections, messages and detection do not carry over to the next scene or
        // theme.
        QApplication::setPalette(dark ? vostrel::screenshots::darkPalette()
                                      : vostrel::screenshots::lightPalette());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        {
            // Every page, with everything working and a Space diagnostic recorded.
            FakeProgram program(vostrel::screenshots::sampleConfig());
            program.activate();
            program.unconfirmedSpaceSwitch();
            // Declared after `program`, so it is destroyed first, while the controller it refers
            // to still exists. The other scenes keep the same order.
            vostrel::Views views(*program.controller);
            auto* window = views.settingsWindow();
            if (!window) return 1;
            window->show();
            const Shot shots[] = {
                {"1-mouse", "Mouse"},       {"2-button-mappings", "Button Mappings"},
                {"3-gestures", "Gestures"}, {"4-application-profiles", "Application Profiles"},
                {"5-general", "General"},   {"6-about", "About"},
            };
            for (const auto& shot : shots) {
                program.controller->window().setPage(shot.page);
                // `&=` evaluates its right side even when `ok` is already false; with `&&` one
                // failed picture would skip all later ones.
                ok &=
                    save(window,
                         out.filePath(QStringLiteral("settings-%1-%2.png").arg(shot.name, theme)));
            }
            // The same at the window's minimum size, where the pages scroll, and the picker.
            const QSize natural = window->size();
            // The natural size was kept above, because the scenes after the minimum-size pictures
            // go back to it.
            window->resize(window->minimumSize());
            for (const auto& shot : shots) {
                program.controller->window().setPage(shot.page);
                ok &= save(window,
                           out.filePath(
                               QStringLiteral("settings-minimum-%1-%2.png").arg(shot.name, theme)));
            }
            program.controller->window().setPage(QStringLiteral("Mouse"));
            program.controller->window().setSelected(3);
            // The row is searched for in the live item tree, so the page and selection changes
            // have to be worked through first.
            settle();
            if (QObject* row = mappingRow(window, "Single click")) {
                row->setProperty("picking", true);
                ok &=
                    save(window,
                         out.filePath(QStringLiteral("settings-minimum-picker-%1.png").arg(theme)));
                // Closed again, so that the picker does not stay open over the pictures that
                // follow.
                row->setProperty("picking", false);
                settle();
            }
            window->resize(natural);

            // Detecting, on an application profile.
            program.controller->window().setEditing(QStringLiteral("org.mozilla.firefox"));
            program.controller->detection().setDetecting(true);
            // Sent once detection is on, and without the matching `false` message that the
            // walkthrough scene sends, so the button is still down in both pictures.
            program.deliver(vostrel::EngineMessage::button(4, true));
            program.controller->window().setPage(QStringLiteral("Mouse"));
            ok &= save(window,
                       out.filePath(QStringLiteral("settings-7-detecting-%1.png").arg(theme)));
            program.controller->window().setPage(QStringLiteral("Button Mappings"));
            ok &= save(
                window,
                out.filePath(QStringLiteral("settings-8-detecting-mappings-%1.png").arg(theme)));
            // Ended here, or the picker and the primary button would be drawn in the detecting
            // state.
            program.controller->detection().setDetecting(false);

            // A mapping row's action picker.
            program.controller->window().setPage(QStringLiteral("Mouse"));
            // Nothing here sets the edited profile back after the detecting pictures, unlike the
            // minimum-size picker, which was drawn before that profile was chosen.
            program.controller->window().setSelected(3);
            settle();
            if (QObject* row = mappingRow(window, "Single click")) {
                row->setProperty("picking", true);
                ok &= save(window,
                           out.filePath(QStringLiteral("settings-14-picker-%1.png").arg(theme)));
                row->setProperty("picking", false);
                settle();
            }

            // The primary button chosen.
            program.controller->window().setPage(QStringLiteral("Mouse"));
            program.controller->window().setSelected(0);
            ok &=
                save(window, out.filePath(QStringLiteral("settings-9-primary-%1.png").arg(theme)));

            // The message alert.
            program.controller->window().setMessage(QStringLiteral(
                "Imported with remapping paused. Review all actions before enabling."));
            ok &=
                save(window, out.filePath(QStringLiteral("settings-10-message-%1.png").arg(theme)));
            // An empty text takes the alert away before the confirmation is drawn.
            program.controller->window().setMessage(QString());

            // A confirmation.
            program.controller->window().setPage(QStringLiteral("Application Profiles"));
            settle();
            // The form is looked up after settle(), so that one built by the page change can be
            // found. If there is none, the page is still saved, without a confirmation.
            if (auto* form = window->findChild<QObject*>(QStringLiteral("preferences")))
                form->setProperty("confirmation",
                                  static_cast<int>(vostrel::AppBridge::Command::ResetProfile));
            // The confirmation is left open, which is why this picture comes last in the scene:
            // the views go away at the end of the block.
            ok &= save(window,
                       out.filePath(QStringLiteral("settings-11-confirmation-%1.png").arg(theme)));
            window->hide();
        }
        {
            // The engine without its permission: the access view above every page.
            FakeProgram program(vostrel::screenshots::sampleConfig());
            // Permission missing but the listener reported as running, so the picture shows the
            // effect of the permission alone.
            program.status(false, true);
            vostrel::Views views(*program.controller);
            auto* window = views.settingsWindow();
            if (!window) return 1;
            window->show();
            ok &=
                save(window, out.filePath(QStringLiteral("settings-12-denied-%1.png").arg(theme)));
            program.controller->window().setPage(QStringLiteral("General"));
            ok &=
                save(window,
                     out.filePath(QStringLiteral("settings-13-denied-general-%1.png").arg(theme)));
            window->hide();
        }
        {
            // The walkthrough, step by step.
            FakeProgram program;
            // The program above has the default configuration, not one from setUp() or
            // sampleConfig(), so the window shows the walkthrough.
            program.activate();
            vostrel::Views views(*program.controller);
            auto* window = views.settingsWindow();
            if (!window) return 1;
            window->show();
            for (int step = 0; step < 4; ++step) {
                program.controller->window().setStep(step);
                // Step 2 is drawn halfway: a press and release of one button, where found() needs
                // two, so the front button is still being asked for.
                if (step == 2) {
                    program.controller->detection().setDetecting(true);
                    program.deliver(vostrel::EngineMessage::button(3, true));
                    program.deliver(vostrel::EngineMessage::button(3, false));
                }
                ok &= save(window,
                           out.filePath(QStringLiteral("welcome-%1-%2.png").arg(step).arg(theme)));
            }
            const QSize natural = window->size();
            window->resize(window->minimumSize());
            for (int step = 0; step < 4; ++step) {
                // The button messages are not sent again: step 2 shows the detection state left by
                // the loop above, which nothing has reset.
                program.controller->window().setStep(step);
                ok &= save(
                    window,
                    out.filePath(QStringLiteral("welcome-minimum-%1-%2.png").arg(step).arg(theme)));
            }
            window->resize(natural);
            window->hide();
        }
        {
            // The tray panel: working, and with setup incomplete.
            FakeProgram program(vostrel::screenshots::sampleConfig());
            // Without this report the engine has started but told nothing of its permission or
            // listener, as in the setup-incomplete scene below.
            program.activate();
            vostrel::Views views(*program.controller);
            auto* panel = views.trayWindow();
            if (!panel) return 1;
            panel->show();
            ok &= save(panel, out.filePath(QStringLiteral("tray-%1.png").arg(theme)));
            panel->hide();
        }
        {
            FakeProgram program;
            // Both the default configuration and the missing activate() matter here: setup is not
            // finished and the engine has not reported a status.
            vostrel::Views views(*program.controller);
            auto* panel = views.trayWindow();
            if (!panel) return 1;
            panel->show();
            ok &= save(panel,
                       out.filePath(QStringLiteral("tray-setup-incomplete-%1.png").arg(theme)));
            panel->hide();
        }
    }
    // One unwritten picture is enough for status 1, so a script can tell an incomplete set from a
    // full one.
    return ok ? 0 : 1;
}
