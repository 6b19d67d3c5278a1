/*
 * Joins the QML views to the controller's parts. Reads of configuration fields go straight to the
 * current Config, while the profile list, button lists and status line are cached and rebuilt when
 * a signal reports that one of their sources changed. Most edits copy the Config, change the copy
 * and hand it back through setConfig, whose change signal then refreshes the views; resetting and
 * importing are left to Settings. Requests that concern the window or the program's end leave as
 * signals for the shell. An engine must pass through attach before create can find the bridge.
 */
#include "app/ui/app_bridge.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

#include "app/controller/controller.hpp"
#include "app/ui/desktop_notices.hpp"
#include "app/ui/editors/mapping_row.hpp"
#include "app/ui/tray_status.hpp"
#include "model/names.hpp"

namespace vostrel {
namespace {

// Key of the dynamic property under which attach stores the bridge and create looks it up; both
// must use the same one.
constexpr const char* bridgeProperty = "vostrelAppBridge";

// A slider value on its grid (steps of 1 / perUnit) and inside its range.
double stepped(double value, double low, double high, double perUnit = 100.0) {
    // NaN would pass through round and clamp unchanged and end up in the configuration, so it
    // becomes the lower limit, as do both infinities.
    if (!std::isfinite(value)) return low;
    // With 100 steps per unit, 0.237 becomes 23.7, rounds to 24 and gives 0.24. Clamping comes
    // last, so the result stays in range even if a limit is not on the grid.
    return std::clamp(std::round(value * perUnit) / perUnit, low, high);
}

// A button number for people: "Primary click", "Button 4", ...
QString buttonName(int button) {
    return QString::fromStdString(label(button));
}

// The trigger's row shows a mapping, the edited profile's own or the global one, and not the
// button's own behaviour: the same answer the row gives.
bool doesSomething(const Config& config, std::string_view editing, int button, Trigger trigger) {
    // The state is empty when no mapping is shown, so it is tested before being dereferenced.
    const auto shown = mappingState(config, editing, button, trigger).shown;
    return shown && !shown->is<Action::Native>();
}

}  // namespace

AppBridge::AppBridge(Controller& controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    // Qt calls slots in the order they were connected, so views hear configChanged before the
    // cached lists below are rebuilt. A view that needs a list must bind to that list's own
    // signal.
    connect(&controller_.settings(), &Settings::configChanged, this, &AppBridge::configChanged);
    connect(&controller_.settings(), &Settings::configChanged, this, &AppBridge::updateProfiles);
    connect(&controller_.detection(), &Detection::buttonsChanged, this,
            &AppBridge::updateButtonChoices);
    connect(&controller_.settings(), &Settings::configChanged, this,
            &AppBridge::updateMappingSections);
    // The sections depend on the configuration, the edited profile and the known buttons, so all
    // three sources trigger the rebuild. A new input to updateMappingSections needs its own
    // connection here.
    connect(&controller_.window(), &WindowState::editingChanged, this,
            &AppBridge::updateMappingSections);
    connect(&controller_.detection(), &Detection::buttonsChanged, this,
            &AppBridge::updateMappingSections);
    connect(&controller_.settings(), &Settings::configChanged, this, &AppBridge::updateStatus);
    connect(&controller_.engine(), &EngineSupervisor::accessChanged, this,
            &AppBridge::updateStatus);
    connect(&controller_.detection(), &Detection::detectingChanged, this, &AppBridge::updateStatus);
    connect(&controller_.frontmost(), &Frontmost::activeChanged, this, &AppBridge::updateStatus);
    // The connections report later changes only; these calls fill the caches with the state that
    // already exists.
    updateProfiles();
    updateButtonChoices();
    updateMappingSections();
    updateStatus();
}

AppBridge::~AppBridge() = default;

QString AppBridge::noTrayText(std::string_view currentDesktop) {
    // Uses the same desktop test as DesktopNotices, so the window and the notification agree on
    // whether to give the GNOME advice.
    if (DesktopNotices::gnome(currentDesktop))
        return QCoreApplication::translate(
            "SettingsWindow",
            "GNOME Shell shows no tray: closing this window keeps Vostrel running. For "
            "Vostrel's icon in the top bar, run “gnome-extensions enable "
            "vostrel-focus@local.vostrel”, then log out and in again; until then, start "
            "Vostrel again to open this window.");
    return QCoreApplication::translate("SettingsWindow",
                                       "No tray on this panel: closing this window keeps Vostrel "
                                       "running. Start Vostrel again to open it.");
}

void AppBridge::setNoTrayText(const QString& text) {
    if (noTrayText_ == text) return;
    noTrayText_ = text;
    emit noTrayTextChanged();
}

void AppBridge::setTrayShown(bool value) {
    if (trayShown_ == value) return;
    trayShown_ = value;
    emit trayShownChanged();
}

void AppBridge::attach(QQmlEngine& engine) {
    // create is static and gets nothing but the engine, so the engine itself carries the pointer.
    // It is stored as QObject*, the exact type create asks the variant for.
    engine.setProperty(bridgeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    engine_ = &engine;
}

AppBridge* AppBridge::create(QQmlEngine* qml, QJSEngine*) {
    // Without a prior attach the property is invalid, the cast gives null and null is returned.
    auto* bridge = qobject_cast<AppBridge*>(qml->property(bridgeProperty).value<QObject*>());
    // The bridge is owned by the shell, never by the engine.
    if (bridge) QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    return bridge;
}

bool AppBridge::enabled() const {
    return controller_.settings().config().enabled;
}
bool AppBridge::setup() const {
    return controller_.settings().config().setup;
}
bool AppBridge::dock() const {
    return controller_.settings().config().dock;
}
double AppBridge::duration() const {
    return controller_.settings().config().duration;
}
double AppBridge::interval() const {
    return controller_.settings().config().interval;
}
int AppBridge::distance() const {
    return static_cast<int>(controller_.settings().config().distance);
}

QStringList AppBridge::triggers() const {
    QStringList names;
    for (const auto trigger : allTriggers) names << QString::fromUtf8(rawValue(trigger));
    return names;
}

QString AppBridge::digitsFont() const {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void AppBridge::setEnabled(bool value) {
    // Config is edited as a copy and assigned whole, so listeners never see a half-made change.
    // The other setters follow the same pattern.
    Config config = controller_.settings().config();
    config.enabled = value;
    controller_.settings().setConfig(std::move(config));
}

void AppBridge::setDock(bool value) {
    Config config = controller_.settings().config();
    config.dock = value;
    controller_.settings().setConfig(std::move(config));
}

void AppBridge::setDuration(double value) {
    Config config = controller_.settings().config();
    config.duration = stepped(value, Config::minDuration, Config::maxDuration);
    controller_.settings().setConfig(std::move(config));
}

void AppBridge::setInterval(double value) {
    Config config = controller_.settings().config();
    config.interval = stepped(value, Config::minInterval, Config::maxInterval);
    controller_.settings().setConfig(std::move(config));
}

void AppBridge::setDistance(double value) {
    Config config = controller_.settings().config();
    // One step per unit puts the value on whole numbers before the range is applied: 12.6 becomes
    // 13, if the range allows it. llround then only converts the type.
    config.distance = std::llround(stepped(value, Config::minDistance, Config::maxDistance, 1.0));
    controller_.settings().setConfig(std::move(config));
}

QString AppBridge::commandName(Command command) {
    // There is no default case, so the compiler can warn when a new Command has no name here.
    switch (command) {
        case Command::None:
            return {};
        case Command::ResetProfile:
            return QCoreApplication::translate("Preferences", "Reset Profile");
        case Command::DeleteProfile:
            return QCoreApplication::translate("Preferences", "Delete Profile");
        case Command::ResetSettings:
            return QCoreApplication::translate("Preferences", "Reset Settings");
        case Command::ImportConfiguration:
            return QCoreApplication::translate("Preferences", "Replace Profiles and Timing");
    }
    // Reached only by a number outside the enumeration.
    return {};
}

void AppBridge::confirm(Command command) {
    switch (command) {
        case Command::None:
            return;
        case Command::ResetProfile: {
            Config config = controller_.settings().config();
            // find, unlike operator[], does not create a profile when the edited key is missing;
            // the configuration is then assigned back unchanged.
            const auto profile = config.profiles.find(controller_.window().editing().toStdString());
            // Only the rules go; the profile keeps its entry and its name.
            if (profile != config.profiles.end()) profile->second.rules.clear();
            controller_.settings().setConfig(std::move(config));
            return;
        }
        case Command::DeleteProfile: {
            // The key is copied first, because the next line changes what editing() returns.
            const auto key = controller_.window().editing().toStdString();
            // The window moves to the global profile before the erase, so the editors are not left
            // on a key that no longer exists when the configuration change is announced.
            controller_.window().setEditing(QString::fromUtf8(globalProfileKey));
            // The global profile cannot be deleted; the command ends here with the configuration
            // untouched.
            if (key == globalProfileKey) return;
            Config config = controller_.settings().config();
            config.profiles.erase(key);
            controller_.settings().setConfig(std::move(config));
            return;
        }
        case Command::ResetSettings:
            controller_.settings().reset();
            return;
        case Command::ImportConfiguration:
            controller_.settings().transfer(true);
            return;
    }
}

void AppBridge::identifyAgain() {
    // Detection is stopped and its result emptied before the walkthrough is reopened, so the step
    // starts without the earlier finding. The mappings in the configuration are kept: only the
    // setup flag is changed.
    controller_.detection().setDetecting(false);
    controller_.detection().setFound({});
    Config config = controller_.settings().config();
    config.setup = false;
    controller_.settings().setConfig(std::move(config));
    controller_.window().setStep(2);
}

void AppBridge::editInteractions(int button) {
    controller_.window().setSelected(button);
    controller_.window().setPage(QStringLiteral("Mouse"));
}

void AppBridge::show(const QString& page) {
    // The page is set before the signal, so whoever brings the window forward finds it already on
    // the right page.
    controller_.window().setPage(page);
    emit showRequested(page);
}

void AppBridge::quit() {
    emit quitRequested();
}

void AppBridge::updateProfiles() {
    QVariantList list;
    // std::map keeps the keys in ascending byte order, which puts "*" first.
    for (const auto& [key, profile] : controller_.settings().config().profiles)
        list << QVariantMap{{QStringLiteral("key"), QString::fromStdString(key)},
                            {QStringLiteral("name"), QString::fromStdString(profile.name)}};
    // configChanged also comes for edits that leave the profiles alone, such as a slider move.
    // Stopping at an equal list spares the views from rebuilding their rows.
    if (list == profiles_) return;
    profiles_ = std::move(list);
    emit profilesChanged();
}

void AppBridge::updateButtonChoices() {
    QVariantList list;
    for (const int button : controller_.detection().buttons())
        list << QVariantMap{{QStringLiteral("button"), button},
                            {QStringLiteral("name"), buttonName(button)}};
    // As with the profiles, an equal list is not announced.
    if (list == buttonChoices_) return;
    buttonChoices_ = std::move(list);
    emit buttonChoicesChanged();
}

void AppBridge::updateMappingSections() {
    const Config& config = controller_.settings().config();
    // The std::string must stay alive through the loops, as doesSomething receives a view of it.
    const auto editing = controller_.window().editing().toStdString();
    QVariantList list;
    for (const int button : controller_.detection().buttons()) {
        if (button <= 0) continue;
        QStringList shown;
        // A click row is listed even when nothing is mapped, so each section has at least one row.
        // Other triggers appear only if they do something: a button with just one mapped drag gets
        // the click and that drag, in the order of allTriggers.
        for (const auto trigger : allTriggers)
            if (trigger == Trigger::click || doesSomething(config, editing, button, trigger))
                shown << QString::fromUtf8(rawValue(trigger));
        list << QVariantMap{{QStringLiteral("button"), button},
                            {QStringLiteral("name"), buttonName(button)},
                            {QStringLiteral("triggers"), shown}};
    }
    if (list == mappingSections_) return;
    mappingSections_ = std::move(list);
    emit mappingSectionsChanged();
}

void AppBridge::updateStatus() {
    // These four inputs match the four signals connected to updateStatus in the constructor; a
    // fifth input would need its own connection, or the line would go stale.
    auto text = trayStatus(controller_.settings().config(), controller_.engine().access(),
                           controller_.detection().detecting(), controller_.frontmost().active());
    if (text == status_) return;
    status_ = std::move(text);
    emit statusChanged();
}

}  // namespace vostrel
