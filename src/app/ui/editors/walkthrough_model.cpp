/*
 * Shows a four-step setup to QML by reading the controller's window, engine, detection and
 * settings state on each call, and turns the buttons into writes to that state. The class adds no
 * state of its own: a command changes the controller, whose signals reach `changed`, and the views
 * read the properties again. Without a controller the getters give neutral values and the commands
 * do nothing.
 */
#include "app/ui/editors/walkthrough_model.hpp"

#include <QCoreApplication>

#include "app/ui/editors/walkthrough.hpp"
#include "model/names.hpp"

namespace vostrel {

int WalkthroughModel::step() const {
    return controller() ? controller()->window().step() : 0;
}

QString WalkthroughModel::titleOf(int step) {
    switch (step) {
        case 0:
            return QCoreApplication::translate("Walkthrough", "Welcome to Vostrel");
        case 1:
            return QCoreApplication::translate("Walkthrough", "Check Input Access");
        case 2:
            return QCoreApplication::translate("Walkthrough", "Find the thumb buttons");
        case 3:
            return QCoreApplication::translate("Walkthrough", "Choose your shortcuts");
        default:
            return {};
    }
}

QString WalkthroughModel::title() const {
    return titleOf(step());
}

bool WalkthroughModel::ready() const {
    return controller() && controller()->engine().ready();
}

QString WalkthroughModel::diagnostic() const {
    return controller() ? controller()->detection().diagnostic() : QString();
}

// With {3} found, index 0 gives the label of 3, while index 1 is not below the size 1 and gives
// the waiting text. The index must not be negative.
QString WalkthroughModel::foundLabel(int index) const {
    const QList<int> buttons = controller() ? controller()->detection().found() : QList<int>{};
    if (index >= buttons.size()) return QStringLiteral("Waiting…");
    return QString::fromStdString(label(buttons[index]));
}

bool WalkthroughModel::found() const {
    return controller() && controller()->detection().found().size() == 2;
}

int WalkthroughModel::asking() const {
    if (!controller() || step() != 2) return -1;
    // The count so far is also the index of the next button: none found asks for 0, one asks for
    // 1, two give -1.
    const auto count = controller()->detection().found().size();
    return count < 2 ? static_cast<int>(count) : -1;
}

QList<int> WalkthroughModel::sides() const {
    QList<int> out;
    if (controller())
        for (std::int64_t side : controller()->settings().config().sides)
            out << static_cast<int>(side);
    return out;
}

void WalkthroughModel::getStarted() {
    if (controller()) controller()->window().setStep(1);
}

void WalkthroughModel::back() {
    if (controller() && controller()->window().step() > 0)
        controller()->window().setStep(controller()->window().step() - 1);
}

void WalkthroughModel::continuePermission() {
    // Readiness is tested here as well as in ready(), so step 2 stays closed even if QML calls
    // this too early.
    if (controller() && controller()->engine().ready()) controller()->window().setStep(2);
}

void WalkthroughModel::tryAgain() {
    // An empty list makes found() false and asking() 0, so step 2 begins again with the rear
    // button.
    if (controller()) controller()->detection().setFound({});
}

void WalkthroughModel::useFourAndFive() {
    // Two entries satisfy found() without a press, rear first, as in rear() and front().
    if (controller()) controller()->detection().setFound({3, 4});
}

void WalkthroughModel::continueFinding() {
    if (!found()) return;
    // found() is false without a controller, so this dereference is covered by the test above.
    Controller& c = *controller();
    std::vector<std::int64_t> sides;
    for (int button : c.detection().found()) sides.push_back(button);
    // useBackAndForward() and finishSetup() read the sides from the settings, not from detection,
    // so they must be stored here.
    c.settings().setConfig(withSides(c.settings().config(), sides));
    c.window().setEditing(QStringLiteral("*"));
    c.window().setStep(3);
}

void WalkthroughModel::useBackAndForward() {
    if (!controller()) return;
    Controller& c = *controller();
    const std::vector<std::int64_t> sides = c.settings().config().sides;
    if (sides.size() < 2) return;
    // The outer call works on the result of the inner one, so one setConfig() stores both: sides
    // {3, 4} give 3 Back and 4 Forward.
    c.settings().setConfig(withGlobalClick(withGlobalClick(c.settings().config(), sides[0], "Back"),
                                           sides[1], "Forward"));
}

void WalkthroughModel::finishSetup() {
    if (!controller()) return;
    Controller& c = *controller();
    // front() of an empty vector is undefined; without sides the selection stays as it is.
    if (!c.settings().config().sides.empty())
        c.window().setSelected(static_cast<int>(c.settings().config().sides.front()));
    c.window().setPage(QStringLiteral("Mouse"));
    c.detection().setDetecting(false);
    Config config = c.settings().config();
    config.setup = true;
    c.settings().setConfig(std::move(config));
}

void WalkthroughModel::attach(Controller* controller) {
    if (!controller) return;
    // A property read from a further source needs its own connection here, or QML keeps showing
    // the old value.
    connect(&controller->window(), &WindowState::stepChanged, this, &WalkthroughModel::changed);
    connect(&controller->engine(), &EngineSupervisor::accessChanged, this,
            &WalkthroughModel::changed);
    connect(&controller->detection(), &Detection::diagnosticChanged, this,
            &WalkthroughModel::changed);
    connect(&controller->detection(), &Detection::foundChanged, this, &WalkthroughModel::changed);
    connect(&controller->settings(), &Settings::configChanged, this, &WalkthroughModel::changed);
}

}  // namespace vostrel
