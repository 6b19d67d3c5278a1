// Button detection and the desktop-switch diagnostic.
#include "app/controller/detection.hpp"

#include <QCoreApplication>

#include <array>
#include <charconv>

#include "app/controller/assign.hpp"
#include "app/controller/settings.hpp"
#include "app/controller/weakly.hpp"
#include "app/controller/window_state.hpp"
#include "model/names.hpp"
#include "model/trigger.hpp"
#include "platform/evdev/buttons.hpp"
#include "platform/x11/button_mapping.hpp"

namespace vostrel {

namespace {
constexpr auto spaceCheckDelay = std::chrono::milliseconds(1500);
// No pointer has buttons beyond these numbers (X11 numbers them 1 to 255), so seen and pressed
// stay small whatever the other program reports.
constexpr std::int64_t highestButton = 255;

// A set iterates in ascending order without repeats, so equal sets give equal lists and
// updateButtons can tell whether anything changed.
QList<int> listOf(const std::set<int>& numbers) {
    return QList<int>(numbers.begin(), numbers.end());
}

// The button of a rule key: the text before its first "/", read as a decimal integer.
std::optional<int> buttonOf(const std::string& key) {
    // Without a "/" find returns npos and substr keeps the whole key, so "4" and "4/x" both give
    // "4".
    const std::string prefix = key.substr(0, key.find('/'));
    if (prefix.empty()) return std::nullopt;
    int number = 0;
    const char* end = prefix.data() + prefix.size();
    const auto [stop, error] = std::from_chars(prefix.data(), end, number);
    // from_chars stops at the first character that is not part of the number, so "4a" parses as 4
    // with stop short of end and is refused. A number too large for int comes back as an error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}
}  // namespace

Detection::Detection(Scheduler& scheduler, WindowState& window, const Settings& settings,
                     QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      window_(window),
      settings_(settings),
      self_(std::make_shared<Detection*>(this)) {
    // Reads the configuration at once, so the settings must be fully built before detection is.
    updateButtons();
}

Detection::~Detection() = default;

void Detection::stepChanged() {
    // The step that identifies buttons starts afresh, not on the click that led to it.
    heard_.clear();
    if (window_.step() == 2) setDiagnostic(QString::fromLatin1(idleDiagnostic));
}

void Detection::updateButtons() {
    // Built afresh each time, so a button whose last rule is deleted drops out unless it was seen
    // or is a side button. With 0 to 4 seen and a rule for button 8, the list is 0, 1, 2, 3, 4, 8.
    std::set<int> numbers = seen_;
    const Config& config = settings_.config();
    for (auto side : config.sides) numbers.insert(static_cast<int>(side));
    for (const auto& [key, profile] : config.profiles)
        for (const auto& [rule, action] : profile.rules)
            if (auto number = buttonOf(rule)) numbers.insert(*number);
    if (assign(buttons_, listOf(numbers))) emit buttonsChanged();
}

void Detection::setFound(const QList<int>& value) {
    if (assign(found_, value)) emit foundChanged();
}

void Detection::setDiagnostic(const QString& value) {
    if (assign(diagnostic_, value)) emit diagnosticChanged();
}

void Detection::setSpaceDiagnostic(const QString& value) {
    if (assign(spaceDiagnostic_, value)) emit spaceDiagnosticChanged();
}

void Detection::setPressed(std::set<int> value) {
    if (assign(pressed_, std::move(value))) emit pressedChanged();
}

void Detection::setSeen(std::set<int> value) {
    if (!assign(seen_, std::move(value))) return;
    // The offered buttons are brought up to date first, so a listener to seenChanged already finds
    // the new button among them.
    updateButtons();
    emit seenChanged();
}

QList<int> Detection::pressed() const {
    return listOf(pressed_);
}

QList<int> Detection::seen() const {
    return listOf(seen_);
}

void Detection::clearPressed() {
    setPressed({});
}

void Detection::reset() {
    setFound({});
    setDetecting(false);
}

void Detection::setDrag(int button, const QString& direction) {
    // Both values are stored before the one signal they share, so a listener never reads a new
    // button with an old direction.
    const bool changed = assign(dragButton_, button);
    if (assign(dragDirection_, direction) || changed) emit dragChanged();
}

void Detection::setDetecting(bool value) {
    // The drag goes before detection is announced as off, so listeners to that find none left
    // over.
    if (!value) setDrag(-1, {});
    if (assign(detecting_, value)) emit detectingChanged();
    emit detectingSet(value);
}

void Detection::button(std::int64_t reported, bool down) {
    // Button numbers come from the other program; none outside these is a real button.
    if (reported < 0 || reported > highestButton) return;
    // The range check above makes this narrowing lossless.
    const int number = static_cast<int>(reported);

    if (down) {
        setDrag(-1, {});
        // Presses are recorded only while the window shows, but releases are taken out regardless,
        // so a button let go after the window is hidden does not stay marked as pressed.
        if (window_.showing()) {
            // A copy is edited because setPressed compares it with the stored set; a change made
            // in place would look like no change and raise no signal.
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

    // The pressed and seen sets are kept up to date whether or not anything is being identified;
    // only the diagnostic, the selection and the found buttons depend on this.
    const bool walkthrough = !settings_.config().setup && window_.step() == 2;
    if (!detecting_ && !walkthrough) return;
    if (down)
        heard_.insert(number);
    else if (!detecting_ && !heard_.erase(number))
        return;

    QString word = QCoreApplication::translate("Controller", "Up");
    if (down) {
        // Button 0 is named in the diagnostic but does not become the selected button.
        if (number > 0) window_.setSelected(number);
        // Only buttons from 3 up count as found, each once, and none is added when two are there
        // already: pressing 3, 3, 4, 5 from an empty list leaves 3, 4.
        if (number >= 3 && !settings_.config().setup && !found_.contains(number) &&
            found_.size() <= 1) {
            found_.append(number);
            emit foundChanged();
        }
        word = QCoreApplication::translate("Controller", "Down");
    }
    setDiagnostic(word + QStringLiteral(" · ") + QString::fromStdString(label(number)) +
                  inputName(number));
}

void Detection::dragged(std::int64_t reported, const QString& direction) {
    if (!detecting_ || reported < 0 || reported > highestButton) return;
    const auto drag = triggerFrom(direction.toStdString());
    // Triggers before dragUp are not drags. The table below has four words, so the drags must be
    // the last four triggers, in the order up, down, left, right.
    if (!drag || *drag < Trigger::dragUp) return;
    const int number = static_cast<int>(reported);
    setDrag(number, direction);
    // In the order of the drags.
    static constexpr std::array<const char*, 4> words{
        QT_TRANSLATE_NOOP("Controller", "Dragged up"),
        QT_TRANSLATE_NOOP("Controller", "Dragged down"),
        QT_TRANSLATE_NOOP("Controller", "Dragged left"),
        QT_TRANSLATE_NOOP("Controller", "Dragged right")};
    // Counting from dragUp, the first drag gives index 0, "Dragged up", and the third gives 2,
    // "Dragged left".
    const auto word =
        words[static_cast<std::size_t>(*drag) - static_cast<std::size_t>(Trigger::dragUp)];
    setDiagnostic(QCoreApplication::translate("Controller", word) + QStringLiteral(" · ") +
                  QString::fromStdString(label(number)) + inputName(number));
}

void Detection::setButtonNaming(ButtonNaming value) {
    naming_ = value;
}

// The button as the back end knows it: the number the X server reports, which xev and the
// desktop's settings show, or the kernel's event code, which evtest and libinput show.
QString Detection::inputName(int number) const {
    // The returned text brings its own separator, so a button without a number in the chosen
    // naming yields an empty string and the line ends after the label.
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

void Detection::spaceRequested(int code) {
    // Code 123 is worded as the previous workspace and every other code as the next one.
    const QString direction = code == 123
                                  ? QCoreApplication::translate("Controller", "Previous workspace")
                                  : QCoreApplication::translate("Controller", "Next workspace");
    // Only the newest request may time out; a token tells them apart.
    const std::string token = "request-" + std::to_string(++spaceRequests_);
    // If request-2 follows request-1 within the delay, the timer of request-1 finds request-2 here
    // and leaves the line alone.
    pendingSpace_ = token;
    setSpaceDiagnostic(direction + QCoreApplication::translate("Controller", " requested…"));
    (void)scheduler_.after(
        spaceCheckDelay, weakly(self_, [token, direction](Detection& c) {
            // Once spaceChanged has emptied pendingSpace_, this comparison is unequal too, so a
            // late timer cannot overwrite the reported success.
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

void Detection::spaceChanged() {
    // A switch with no request waiting, such as one after the 1500 ms have run out, leaves the
    // line as it is.
    if (!pendingSpace_) return;
    pendingSpace_.reset();
    setSpaceDiagnostic(
        QCoreApplication::translate("Controller", "The desktop reported a workspace change."));
}

}  // namespace vostrel
