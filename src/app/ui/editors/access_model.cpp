/*
 * Gives a view the state of the engine's access and of the frontmost-application watch, with
 * advice for what is wrong. Nothing is cached: the getters ask the controller's parts each time,
 * and the changed signal tells the view to read again. The controller may be null, and the getters
 * then return empty or false while the actions do not call it.
 */
#include "app/ui/editors/access_model.hpp"

#include <QCoreApplication>

namespace vostrel {

QString AccessModel::status() const {
    return controller() ? controller()->engine().accessText() : QString();
}

bool AccessModel::ready() const {
    return controller() && controller()->engine().ready();
}

bool AccessModel::denied() const {
    return controller() && controller()->engine().access() == EngineSupervisor::AccessState::denied;
}

QString AccessModel::hint() const {
    if (!controller()) return {};
    switch (controller()->engine().access()) {
        case EngineSupervisor::AccessState::denied:
            // The engine's own account of the problem takes precedence; the general X11 advice is
            // the fallback when it gives none.
            if (auto problem = controller()->engine().accessProblem(); !problem.isEmpty())
                return problem;
            return QCoreApplication::translate(
                "Access",
                "Vostrel Mouse needs an X display with the XTest and XInput 2.2 extensions. Start "
                "Vostrel in an X11 session, then check again.");
        case EngineSupervisor::AccessState::unavailable:
            return QCoreApplication::translate(
                "Access", "Quit other mouse utilities and try again, or restart Vostrel.");
        case EngineSupervisor::AccessState::offline:
        case EngineSupervisor::AccessState::active:
            return {};
    }
    return {};
}

QStringList AccessModel::commands() const {
    // Commands are offered only in the denied state, the one in which hint explains missing
    // access.
    if (!controller() || controller()->engine().access() != EngineSupervisor::AccessState::denied)
        return {};
    return controller()->engine().accessCommands();
}

QString AccessModel::about() const {
    return controller() ? controller()->engine().accessAbout() : QString();
}

QString AccessModel::profiles() const {
    // An empty problem means there is nothing to explain, so the sentence about All Applications
    // is not shown alone.
    if (!controller() || controller()->frontmost().problem().isEmpty()) return {};
    return controller()->frontmost().problem() +
           QStringLiteral(" Until then the mappings for All Applications apply everywhere.");
}

void AccessModel::permission() {
    if (controller()) controller()->engine().permission();
}

void AccessModel::checkAgain() {
    if (controller()) controller()->engine().checkAgain();
    // What is missing is asked afresh: it may have changed without the status changing.
    emit changed();
}

void AccessModel::reveal() {
    if (controller()) controller()->engine().revealEngine();
}

void AccessModel::attach(Controller* controller) {
    if (!controller) return;
    // Both sources feed the one changed signal, so a change in either makes the view read all the
    // properties again.
    connect(&controller->engine(), &EngineSupervisor::accessChanged, this, &AccessModel::changed);
    connect(&controller->frontmost(), &Frontmost::problemChanged, this, &AccessModel::changed);
}

}  // namespace vostrel
