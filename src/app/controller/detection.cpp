// Button detection and the Space diagnostic.
#include <cstdint>

#include <QCoreApplication>

#include "app/controller/controller.hpp"
#include "app/controller/weakly.hpp"
#include "model/names.hpp"
#include "platform/evdev/buttons.hpp"
#include "platform/x11/button_mapping.hpp"

namespace vostrel {

namespace {
constexpr auto spaceCheckDelay = std::chrono::milliseconds(1500);
// No pointer has buttons beyond these numbers (X11 numbers them 1 to 255), so seen and pressed
// stay small whatever the other program reports.
constexpr std::int64_t highestButton = 255;
}  // namespace

void Controller::setDetecting(bool value) {
    if (detecting_ != value) {
        detecting_ = value;
        emit detectingChanged();
    }
    send(EngineMessage::detect(value));
    cancel();
    sync();
}

void Controller::button(std::int64_t reported, bool down) {
    // Button numbers come from the other program; none outside these is a real button.
    if (reported < 0 || reported > highestButton) return;
    const int number = static_cast<int>(reported);

    if (down) {
        if (showing_) {
            auto pressed = pressed_;
            pressed.insert(number);
            setPressed(std::move(pressed));
        }
        if (!seen_.contains(number)) {
            auto seen = seen_;
            seen.insert(number);
            setSeen(std::move(seen));
        }
    } else {
        auto pressed = pressed_;
        pressed.erase(number);
        setPressed(std::move(pressed));
    }

    const bool walkthrough = !config_.setup && step_ == 2;
    if (!detecting_ && !walkthrough) return;
    if (down)
        heard_.insert(number);
    else if (!detecting_ && !heard_.erase(number))
        return;

    QString word = QCoreApplication::translate("Controller", "Up");
    if (down) {
        if (number > 0) setSelected(number);
        if (number >= 3 && !config_.setup && !found_.contains(number) && found_.size() <= 1) {
            found_.append(number);
            emit foundChanged();
        }
        word = QCoreApplication::translate("Controller", "Down");
    }
    setDiagnostic(word + QStringLiteral(" · ") + QString::fromStdString(label(number)) +
                  inputName(number));
}

void Controller::setButtonNaming(ButtonNaming value) {
    naming_ = value;
}

// The button as the back end knows it: the number the X server reports, which xev and the
// desktop's settings show, or the kernel's event code, which evtest and libinput show.
QString Controller::inputName(int number) const {
    if (naming_ == ButtonNaming::evdev) {
        const auto code = evdev::buttonCode(number);
        if (!code) return {};
        const std::string_view name = evdev::codeName(*code);
        return QCoreApplication::translate("Controller", " · input code ") +
               QString::number(*code) +
               (name.empty() ? QString()
                             : QStringLiteral(" (%1)").arg(
                                   QLatin1String(name.data(), qsizetype(name.size()))));
    }
    const auto xNumber = x11::xButton(number);
    return xNumber ? QCoreApplication::translate("Controller", " · X button ") +
                         QString::number(*xNumber)
                   : QString();
}

void Controller::spaceRequested(int code) {
    const QString direction = code == 123
                                  ? QCoreApplication::translate("Controller", "Previous workspace")
                                  : QCoreApplication::translate("Controller", "Next workspace");
    // Only the newest request may time out; a token tells them apart.
    const std::string token = "request-" + std::to_string(++spaceRequests_);
    pendingSpace_ = token;
    setSpaceDiagnostic(direction + QCoreApplication::translate("Controller", " requested…"));
    (void)ports_.scheduler.after(
        spaceCheckDelay, weakly(self_, [token, direction](Controller& c) {
            if (c.pendingSpace_ != token) return;
            c.pendingSpace_.reset();
            c.setSpaceDiagnostic(
                direction +
                QCoreApplication::translate("Controller",
                                            " sent. No workspace change detected. Check for an "
                                            "adjacent workspace and the desktop's workspace "
                                            "shortcuts."));
        }));
}

void Controller::spaceChanged() {
    if (!pendingSpace_) return;
    pendingSpace_.reset();
    setSpaceDiagnostic(
        QCoreApplication::translate("Controller", "The desktop reported a workspace change."));
}

}  // namespace vostrel
