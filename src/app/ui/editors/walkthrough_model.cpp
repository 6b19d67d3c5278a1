#include "app/ui/editors/walkthrough_model.hpp"

#include <QCoreApplication>

#include "app/ui/editors/walkthrough.hpp"
#include "model/names.hpp"

namespace vostrel {

int WalkthroughModel::step() const {
    return controller() ? controller()->step() : 0;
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
    return controller() && controller()->ready();
}

QString WalkthroughModel::diagnostic() const {
    return controller() ? controller()->diagnostic() : QString();
}

QString WalkthroughModel::foundLabel(int index) const {
    const QList<int> buttons = controller() ? controller()->found() : QList<int>{};
    if (index >= buttons.size()) return QStringLiteral("Waiting…");
    return QString::fromStdString(label(buttons[index]));
}

bool WalkthroughModel::found() const {
    return controller() && controller()->found().size() == 2;
}

int WalkthroughModel::asking() const {
    if (!controller() || step() != 2) return -1;
    const auto count = controller()->found().size();
    return count < 2 ? static_cast<int>(count) : -1;
}

QList<int> WalkthroughModel::sides() const {
    QList<int> out;
    if (controller())
        for (std::int64_t side : controller()->config().sides) out << static_cast<int>(side);
    return out;
}

void WalkthroughModel::getStarted() {
    if (controller()) controller()->setStep(1);
}

void WalkthroughModel::back() {
    if (controller() && controller()->step() > 0) controller()->setStep(controller()->step() - 1);
}

void WalkthroughModel::continuePermission() {
    if (controller() && controller()->ready()) controller()->setStep(2);
}

void WalkthroughModel::tryAgain() {
    if (controller()) controller()->setFound({});
}

void WalkthroughModel::useFourAndFive() {
    if (controller()) controller()->setFound({3, 4});
}

void WalkthroughModel::continueFinding() {
    if (!found()) return;
    Controller& c = *controller();
    std::vector<std::int64_t> sides;
    for (int button : c.found()) sides.push_back(button);
    c.setConfig(withSides(c.config(), sides));
    c.setEditing(QStringLiteral("*"));
    c.setStep(3);
}

void WalkthroughModel::useBackAndForward() {
    if (!controller()) return;
    Controller& c = *controller();
    const std::vector<std::int64_t> sides = c.config().sides;
    if (sides.size() < 2) return;
    c.setConfig(
        withGlobalClick(withGlobalClick(c.config(), sides[0], "Back"), sides[1], "Forward"));
}

void WalkthroughModel::finishSetup() {
    if (!controller()) return;
    Controller& c = *controller();
    if (!c.config().sides.empty()) c.setSelected(static_cast<int>(c.config().sides.front()));
    c.setPage(QStringLiteral("Mouse"));
    c.setDetecting(false);
    Config config = c.config();
    config.setup = true;
    c.setConfig(std::move(config));
}

void WalkthroughModel::attach(Controller* controller) {
    if (!controller) return;
    for (auto signal :
         {&Controller::stepChanged, &Controller::accessChanged, &Controller::diagnosticChanged,
          &Controller::foundChanged, &Controller::configChanged})
        connect(controller, signal, this, &WalkthroughModel::changed);
}

}  // namespace vostrel
