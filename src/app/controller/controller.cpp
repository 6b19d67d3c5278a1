#include "app/controller/controller.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>

#include "app/controller/engine_links.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "platform/desktop_session.hpp"
#include "platform/dock_policy.hpp"
#include "platform/login_item.hpp"
#include "platform/preferences.hpp"

namespace vostrel {

namespace {

QList<int> listOf(const std::set<int>& numbers) {
    return QList<int>(numbers.begin(), numbers.end());
}

// The button of a rule key: the text before its first "/", read as a decimal integer.
std::optional<int> buttonOf(const std::string& key) {
    const std::string prefix = key.substr(0, key.find('/'));
    if (prefix.empty()) return std::nullopt;
    int number = 0;
    const char* end = prefix.data() + prefix.size();
    const auto [stop, error] = std::from_chars(prefix.data(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}

}  // namespace

QString Controller::text(AccessState state) {
    switch (state) {
        case AccessState::offline:
            return QStringLiteral("Vostrel Mouse unavailable");
        case AccessState::denied:
            return QStringLiteral("Allow Vostrel Mouse in Accessibility");
        case AccessState::unavailable:
            return QStringLiteral("Accessibility granted · Mouse listener unavailable");
        case AccessState::active:
            return QStringLiteral("Accessibility enabled");
    }
    return {};
}

QString Controller::screenText(AccessState state) {
    switch (state) {
        case AccessState::offline:
            return QCoreApplication::translate("Controller", "Vostrel Mouse unavailable");
        case AccessState::denied:
            return QCoreApplication::translate("Controller", "Vostrel Mouse has no input access");
        case AccessState::unavailable:
            return QCoreApplication::translate("Controller",
                                               "Input access granted · Mouse listener unavailable");
        case AccessState::active:
            return QCoreApplication::translate("Controller", "Input access enabled");
    }
    return {};
}

std::optional<Controller::AccessState> Controller::accessState(const QString& text) {
    for (auto state :
         {AccessState::offline, AccessState::denied, AccessState::unavailable, AccessState::active})
        if (Controller::text(state) == text) return state;
    return std::nullopt;
}

Controller::AccessState Controller::check(bool trusted, const std::function<bool()>& start) {
    if (!trusted) return AccessState::denied;
    return start() ? AccessState::active : AccessState::unavailable;
}

Controller::Controller(ControllerPorts ports, Config config, QObject* parent)
    : QObject(parent),
      ports_(std::move(ports)),
      self_(std::make_shared<Controller*>(this)),
      config_(std::move(config)) {
    launch_ = ports_.loginItem.status() == LoginItem::Status::enabled;
}

Controller::~Controller() {
    // Nothing that still holds the controller weakly may reach it from here on.
    self_.reset();
    accessRetry_.cancel();
    // The link folder is this program's: it never outlives the controller.
    stopEngine();
}

// Emits buttonsChanged when a change of seen or of the configuration changes the offer.
template <class F>
void Controller::keepingButtons(F&& change) {
    const QList<int> before = buttons();
    change();
    if (buttons() != before) emit buttonsChanged();
}

void Controller::setMessage(const QString& value) {
    // Every notice counts, also one that repeats the message still waiting for its alert.
    if (!value.isEmpty()) emit messagePosted(value);
    if (message_ == value) return;
    message_ = value;
    emit messageChanged();
}

void Controller::setStep(int value) {
    if (step_ == value) return;
    step_ = value;
    // The step that identifies buttons starts afresh, not on the click that led to it.
    heard_.clear();
    if (step_ == 2) setDiagnostic(QString::fromLatin1(idleDiagnostic));
    emit stepChanged();
}

void Controller::setShowing(bool value) {
    if (showing_ != value) {
        showing_ = value;
        emit showingChanged();
    }
    send(EngineMessage::visible(value));
}

void Controller::setPage(const QString& value) {
    if (page_ == value) return;
    page_ = value;
    emit pageChanged();
}

void Controller::setFound(const QList<int>& value) {
    if (found_ == value) return;
    found_ = value;
    emit foundChanged();
}

void Controller::setSelected(int value) {
    if (selected_ == value) return;
    selected_ = value;
    emit selectedChanged();
}

void Controller::setEditing(const QString& value) {
    if (editing_ == value) return;
    editing_ = value;
    emit editingChanged();
}

void Controller::setDevice(const QString& value) {
    if (device_ == value) return;
    device_ = value;
    emit deviceChanged();
}

void Controller::setAccess(AccessState value) {
    if (access_ == value) return;
    // The alert that told why the engine was offline is stale once it is not.
    if (access_ == AccessState::offline && !offlineAlert_.isEmpty()) {
        if (message_ == offlineAlert_) setMessage({});
        offlineAlert_.clear();
    }
    access_ = value;
    emit accessChanged();
}

void Controller::setActive(const QString& value) {
    if (active_ == value) return;
    active_ = value;
    emit activeChanged();
}

void Controller::setDiagnostic(const QString& value) {
    if (diagnostic_ == value) return;
    diagnostic_ = value;
    emit diagnosticChanged();
}

void Controller::setSpaceDiagnostic(const QString& value) {
    if (spaceDiagnostic_ == value) return;
    spaceDiagnostic_ = value;
    emit spaceDiagnosticChanged();
}

void Controller::setPressed(std::set<int> value) {
    if (pressed_ == value) return;
    pressed_ = std::move(value);
    emit pressedChanged();
}

void Controller::setSeen(std::set<int> value) {
    if (seen_ == value) return;
    keepingButtons([&] { seen_ = std::move(value); });
    emit seenChanged();
}

QList<int> Controller::pressed() const {
    return listOf(pressed_);
}

QList<int> Controller::seen() const {
    return listOf(seen_);
}

QList<int> Controller::buttons() const {
    std::set<int> numbers = seen_;
    for (auto side : config_.sides) numbers.insert(static_cast<int>(side));
    for (const auto& [key, profile] : config_.profiles)
        for (const auto& [rule, action] : profile.rules)
            if (auto number = buttonOf(rule)) numbers.insert(*number);
    return listOf(numbers);
}

std::string Controller::linkFolder() const {
    return link_ ? link_->folder() : std::string();
}

void Controller::send(const EngineMessage& message) {
    if (!link_) return;
    link_->send(message);
    // These three are answered with a status.
    if (message.as<EngineMessage::Check>() || message.as<EngineMessage::Wake>() ||
        message.as<EngineMessage::Request>())
        expectAnswer();
}

void Controller::setConfig(Config value) {
    (void)commit(std::move(value));
}

bool Controller::commit(Config value) {
    const bool dockChanged = value.dock != config_.dock;
    const bool changed = !(value == config_);
    keepingButtons([&] { config_ = std::move(value); });
    if (changed) emit configChanged();

    if (!config_.enabled || !config_.setup) cancel();
    if (dockChanged) setDock();
    const bool saved = save();
    send(EngineMessage::settings());
    sync();
    return saved;
}

bool Controller::save() {
    const auto key = Store::settingsKey;
    auto bytes = encode(config_, JsonLayout::compact);
    const Result<void> written =
        bytes ? ports_.preferences.set(key, bytes.value()) : ports_.preferences.remove(key);
    const Result<void> flushed = ports_.preferences.flush();
    // A save that did not reach the disk must not pass for one.
    if (!written)
        setMessage(QString::fromStdString(written.error().description));
    else if (!flushed)
        setMessage(QString::fromStdString(flushed.error().description));
    return written && flushed;
}

void Controller::sync() {
    const auto frontmost = ports_.workspace.frontmost();
    // The applications a new profile may be for, without a desktop entry too.
    if (frontmost && !frontmost->empty() &&
        std::find(seenInFront_.begin(), seenInFront_.end(), *frontmost) == seenInFront_.end() &&
        seenInFront_.size() < maxSeenInFront)
        seenInFront_.push_back(*frontmost);
    const std::string key = frontmost.value_or(std::string(globalProfileKey));
    setActive(QString::fromStdString(
        config_.profiles.contains(key) ? key : std::string(globalProfileKey)));
    const auto problem = QString::fromStdString(ports_.workspace.problem());
    if (problem != frontmostProblem_) {
        frontmostProblem_ = problem;
        emit frontmostProblemChanged();
    }
}

void Controller::setDock() {
    ports_.dock.apply(config_.dock);
}

void Controller::cancel() {
    send(EngineMessage::reset());
    setPressed({});
}

void Controller::reset() {
    if (launch_) login(false);
    setStep(0);
    setPage(QStringLiteral("Mouse"));
    setEditing(QString::fromUtf8(globalProfileKey.data(),
                                 static_cast<qsizetype>(globalProfileKey.size())));
    setFound({});
    setSelected(3);
    setDetecting(false);
    setConfig(Config{});
}

void Controller::restore(int button) {
    Config next = config_;
    const std::string editing = editing_.toStdString();
    if (auto profile = next.profiles.find(editing); profile != next.profiles.end()) {
        for (Trigger trigger : allTriggers) {
            const std::string key = ruleKey(button, trigger);
            if (editing == globalProfileKey)
                profile->second.rules.erase(key);
            else
                profile->second.rules[key] = Action::native();
        }
    }
    setConfig(std::move(next));
}

void Controller::setLaunchFromStatus() {
    const bool enabled = ports_.loginItem.status() == LoginItem::Status::enabled;
    if (launch_ == enabled) return;
    launch_ = enabled;
    emit launchChanged();
}

void Controller::login(bool enable) {
    const auto failure = enable ? ports_.loginItem.enable() : ports_.loginItem.disable();
    if (failure)
        setMessage(QString::fromStdString(*failure));
    else if (ports_.loginItem.status() == LoginItem::Status::requiresApproval)
        ports_.loginItem.openSettings();
    setLaunchFromStatus();
}

}  // namespace vostrel
