#pragma once

// The one way QML reaches the main program: the singleton `App` of the QML module "Vostrel.App".
//
//     import Vostrel.App
//     Label { text: App.desktop.device }                // a property of one part, bound
//     Switch { checked: App.enabled; onToggled: App.setEnabled(checked) }
//     MouseState { app: App }                            // an editor's helper
//
// `App.window`, `App.settings`, `App.frontmost`, `App.detection`, `App.desktop` and `App.engine`
// are the program's parts (WindowState, Settings, Frontmost, Detection, DesktopEvents,
// EngineSupervisor). Views read
// their properties and write the plain ones (window: page, editing, selected, message, step;
// detection: detecting). The editors' helpers are given `App` and read the parts behind it.
// The configuration is not a QML value: views read the fields App offers and change it only
// through App's operations, each of which builds the new Config and assigns it once with
// Settings::setConfig.
//
// The bridge belongs to one QML engine: attach() it before loading any view; the singleton
// `App` of that engine is then this object.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <string_view>

#include "app/controller/controller.hpp"
#include "model/config.hpp"

class QJSEngine;
class QQmlEngine;

namespace vostrel {

class AppBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

    Q_PROPERTY(vostrel::WindowState* window READ window CONSTANT)
    Q_PROPERTY(vostrel::Settings* settings READ settings CONSTANT)
    Q_PROPERTY(vostrel::Frontmost* frontmost READ frontmost CONSTANT)
    Q_PROPERTY(vostrel::Detection* detection READ detection CONSTANT)
    Q_PROPERTY(vostrel::DesktopEvents* desktop READ desktop CONSTANT)
    Q_PROPERTY(vostrel::EngineSupervisor* engine READ engine CONSTANT)
    // Fields of the configuration.
    Q_PROPERTY(bool enabled READ enabled NOTIFY configChanged)
    Q_PROPERTY(bool setup READ setup NOTIFY configChanged)
    Q_PROPERTY(bool dock READ dock NOTIFY configChanged)
    Q_PROPERTY(double duration READ duration NOTIFY configChanged)
    Q_PROPERTY(double interval READ interval NOTIFY configChanged)
    Q_PROPERTY(int distance READ distance NOTIFY configChanged)
    // [{key, name}] in ascending key order, so "*" comes first.
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY profilesChanged)
    // [{button, name}] for Detection.buttons, in its order.
    Q_PROPERTY(QVariantList buttonChoices READ buttonChoices NOTIFY buttonChoicesChanged)
    // [{button, name, triggers}] for the "Button Mappings" page: every button above 0, with the
    // trigger raw values that get a row there.
    Q_PROPERTY(QVariantList mappingSections READ mappingSections NOTIFY mappingSectionsChanged)
    // The raw values of the triggers that get a row, in their declared order: the four taps,
    // then the four drags.
    Q_PROPERTY(QStringList triggers READ triggers CONSTANT)
    // Whether the tray item (or GNOME's top-bar indicator) is shown; without it the window
    // offers its own quit command and says how to come back.
    Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)
    Q_PROPERTY(QString noTrayText READ noTrayText NOTIFY noTrayTextChanged)
    // The tray panel's status line.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // A font family whose digits all have the same width.
    Q_PROPERTY(QString digitsFont READ digitsFont CONSTANT)
    // The ranges of the timing sliders, the ones Config accepts.
    Q_PROPERTY(double durationFrom READ durationFrom CONSTANT)
    Q_PROPERTY(double durationTo READ durationTo CONSTANT)
    Q_PROPERTY(double intervalFrom READ intervalFrom CONSTANT)
    Q_PROPERTY(double intervalTo READ intervalTo CONSTANT)
    Q_PROPERTY(int distanceFrom READ distanceFrom CONSTANT)
    Q_PROPERTY(int distanceTo READ distanceTo CONSTANT)

public:
    // The destructive commands that wait for a confirmation. The dialog's texts are made from
    // the command, never the other way round, so rewording or translating them changes
    // nothing of what is done.
    // Capitalised, as QML reads only enumerators that are.
    enum class Command { None, ResetProfile, DeleteProfile, ResetSettings, ImportConfiguration };
    Q_ENUM(Command)

    explicit AppBridge(Controller& controller, QObject* parent = nullptr);
    ~AppBridge() override;

    // Makes this bridge the `App` singleton of the engine.
    void attach(QQmlEngine& engine);
    // Used by the QML engine to find the singleton.
    static AppBridge* create(QQmlEngine* qml, QJSEngine* js);

    // The parts behind the bridge, for C++ code behind a view.
    [[nodiscard]] Controller& controller() const { return controller_; }
    [[nodiscard]] WindowState* window() const { return &controller_.window(); }
    [[nodiscard]] Settings* settings() const { return &controller_.settings(); }
    [[nodiscard]] Frontmost* frontmost() const { return &controller_.frontmost(); }
    [[nodiscard]] Detection* detection() const { return &controller_.detection(); }
    [[nodiscard]] DesktopEvents* desktop() const { return &controller_.desktop(); }
    [[nodiscard]] EngineSupervisor* engine() const { return &controller_.engine(); }
    [[nodiscard]] bool enabled() const;
    [[nodiscard]] bool setup() const;
    [[nodiscard]] bool dock() const;
    [[nodiscard]] double duration() const;
    [[nodiscard]] double interval() const;
    [[nodiscard]] int distance() const;
    [[nodiscard]] QVariantList profiles() const { return profiles_; }
    [[nodiscard]] QVariantList buttonChoices() const { return buttonChoices_; }
    [[nodiscard]] QVariantList mappingSections() const { return mappingSections_; }
    [[nodiscard]] QStringList triggers() const;
    [[nodiscard]] QString status() const { return status_; }
    [[nodiscard]] bool trayShown() const { return trayShown_; }
    void setTrayShown(bool value);
    [[nodiscard]] QString noTrayText() const { return noTrayText_; }
    void setNoTrayText(const QString& text);
    // What the window says where there is no tray: how to come back, in the words of the
    // desktop named by XDG_CURRENT_DESKTOP (colon-separated).
    [[nodiscard]] static QString noTrayText(std::string_view currentDesktop);
    [[nodiscard]] QString digitsFont() const;
    [[nodiscard]] static double durationFrom() { return Config::minDuration; }
    [[nodiscard]] static double durationTo() { return Config::maxDuration; }
    [[nodiscard]] static double intervalFrom() { return Config::minInterval; }
    [[nodiscard]] static double intervalTo() { return Config::maxInterval; }
    [[nodiscard]] static int distanceFrom() { return Config::minDistance; }
    [[nodiscard]] static int distanceTo() { return Config::maxDistance; }

    // Configuration edits, each one assignment of the configuration.
    Q_INVOKABLE void setEnabled(bool value);
    Q_INVOKABLE void setDock(bool value);
    // Slider values, kept on their 0.01 steps and within their ranges.
    Q_INVOKABLE void setDuration(double value);
    Q_INVOKABLE void setInterval(double value);
    // The drag distance, in whole pixels within its range.
    Q_INVOKABLE void setDistance(double value);
    // A destructive command of the preference form, once confirmed; `None` does nothing.
    Q_INVOKABLE void confirm(vostrel::AppBridge::Command command);
    // The command's name, its dialog's title without the "?" and its button's label.
    Q_INVOKABLE [[nodiscard]] static QString commandName(vostrel::AppBridge::Command command);
    // "Identify Thumb Buttons Again": back to the walkthrough's thumb-button step.
    Q_INVOKABLE void identifyAgain();

    // "Edit interactions…" under a button's section.
    Q_INVOKABLE void editInteractions(int button);

    // Opens the settings window on a page and brings it to the front.
    Q_INVOKABLE void show(const QString& page);
    Q_INVOKABLE void quit();

signals:
    void configChanged();
    void profilesChanged();
    void buttonChoicesChanged();
    void mappingSectionsChanged();
    void statusChanged();
    void trayShownChanged();
    void noTrayTextChanged();
    // For the shell: the settings window is wanted in front, already on `page`.
    void showRequested(const QString& page);
    // For the shell: the user quits the program.
    void quitRequested();

private:
    void updateProfiles();
    void updateButtonChoices();
    void updateMappingSections();
    void updateStatus();

    Controller& controller_;
    QVariantList profiles_;
    QVariantList buttonChoices_;
    QVariantList mappingSections_;
    QString status_;
    // Until the shell finds no tray to show the item in.
    bool trayShown_ = true;
    QString noTrayText_ = noTrayText({});
    QPointer<QQmlEngine> engine_;
};

}  // namespace vostrel
