#include "app/ui/editors/access_model.hpp"

#include <QCoreApplication>

namespace vostrel {

QString AccessModel::status() const {
    return controller() ? controller()->accessText() : QString();
}

bool AccessModel::ready() const {
    return controller() && controller()->ready();
}

bool AccessModel::denied() const {
    return controller() && controller()->access() == Controller::AccessState::denied;
}

QString AccessModel::hint() const {
    if (!controller()) return {};
    switch (controller()->access()) {
        case Controller::AccessState::denied:
            if (auto problem = controller()->accessProblem(); !problem.isEmpty()) return problem;
            return QCoreApplication::translate(
                "Access",
                "Vostrel Mouse needs an X display with the XTest and XInput 2.2 extensions. Start "
                "Vostrel in an X11 session, then check again.");
        case Controller::AccessState::unavailable:
            return QCoreApplication::translate(
                "Access", "Quit other mouse utilities and try again, or restart Vostrel.");
        case Controller::AccessState::offline:
        case Controller::AccessState::active:
            return {};
    }
    return {};
}

QStringList AccessModel::commands() const {
    if (!controller() || controller()->access() != Controller::AccessState::denied) return {};
    return controller()->accessCommands();
}

QString AccessModel::about() const {
    return controller() ? controller()->accessAbout() : QString();
}

QString AccessModel::profiles() const {
    if (!controller() || controller()->frontmostProblem().isEmpty()) return {};
    return controller()->frontmostProblem() +
           QStringLiteral(" Until then the mappings for All Applications apply everywhere.");
}

void AccessModel::permission() {
    if (controller()) controller()->permission();
}

void AccessModel::checkAgain() {
    if (controller()) controller()->checkAgain();
    // What is missing is asked afresh: it may have changed without the status changing.
    emit changed();
}

void AccessModel::reveal() {
    if (controller()) controller()->revealEngine();
}

void AccessModel::attach(Controller* controller) {
    if (!controller) return;
    connect(controller, &Controller::accessChanged, this, &AccessModel::changed);
    connect(controller, &Controller::frontmostProblemChanged, this, &AccessModel::changed);
}

}  // namespace vostrel
