/*
 * Keeps the action picker's editing state and turns a completing choice into one emitted action;
 * nothing is saved here. setCurrent fills the editors from the action being edited, while
 * setSearch rebuilds sections_, the filtered set that the section getters, entries() and the
 * keyboard highlight read. The highlight is an index into entries(), so it is set again whenever
 * the current action or the search changes. The choose methods drop input they cannot use, and a
 * refused choice emits no signal.
 */
#include "app/ui/editors/picker_model.hpp"

#include "app/ui/editors/action_value.hpp"

#include <algorithm>
#include "model/config.hpp"
#include "model/presets.hpp"
#include "model/screen_names.hpp"

namespace vostrel {

QVariant ActionPickerModel::current() const {
    return toVariant(current_);
}

// Replaces whatever was typed or recorded in the editors, since prefill returns defaults for the
// parts the action does not define: a preset leaves no keys, an empty address, button 2 and one
// notch down.
void ActionPickerModel::setCurrent(const QVariant& value) {
    current_ = actionFrom(value);
    const PickerPrefill filled = prefill(current_);
    keys_ = filled.keys;
    url_ = filled.url;
    clickButton_ = filled.clickButton;
    direction_ = filled.direction;
    notches_ = filled.notches;
    // Needs current_ already assigned, and looks only among the entries the present search leaves
    // visible.
    highlight_ = currentEntry();
    emit currentChanged();
    emit keysChanged();
    emit urlChanged();
    // The checkmarks in windows() depend on current_, so the sections are announced although their
    // entries stay the same.
    emit sectionsChanged();
    emit highlightedChanged();
    emit clickChanged();
    emit scrollChanged();
}

void ActionPickerModel::setButton(int value) {
    if (value == button_) return;
    button_ = value;
    emit buttonChanged();
    // clickRefusal() compares the row's button with the chosen one, so it can change here too.
    emit clickChanged();
}

void ActionPickerModel::setClickButton(int value) {
    if (value < 0 || value > Config::maxClickButton || value == clickButton_) return;
    clickButton_ = value;
    emit clickChanged();
}

QStringList ActionPickerModel::scrollDirections() const {
    return {tr("Up"), tr("Down"), tr("Left"), tr("Right")};
}

void ActionPickerModel::setScrollDirection(int value) {
    if (value < 0 || value >= static_cast<int>(allScrollDirections.size()) ||
        value == static_cast<int>(direction_))
        return;
    // The index is taken as the enum's numeric value both here and in scrollDirection(), so
    // allScrollDirections must list the directions in enum order.
    direction_ = allScrollDirections[static_cast<std::size_t>(value)];
    emit scrollChanged();
}

void ActionPickerModel::setNotches(int value) {
    // Out-of-range values are pulled in rather than refused: 0 becomes 1, and if 1 is already
    // stored no signal follows.
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 1, Config::maxNotches);
    if (clamped == notches_) return;
    notches_ = clamped;
    emit scrollChanged();
}

int ActionPickerModel::maxNotches() const {
    return static_cast<int>(Config::maxNotches);
}

void ActionPickerModel::chooseClick() {
    if (!clickRefusal().isEmpty()) return;
    choose(Action::click(clickButton_));
}

void ActionPickerModel::chooseScroll() {
    choose(Action::scroll(direction_, notches_));
}

// Counts windows from 0, which equals the position in entries() because that list starts with the
// windows: a match on the third gives 2. Windows are tried first since checked() compares titles
// and does not require a preset. Other presets are looked up by name, and one hidden by the search
// gives -1.
int ActionPickerModel::currentEntry() const {
    if (!current_) return -1;
    int index = 0;
    for (const WindowShortcut& w : sections_.windows) {
        if (checked(current_, w)) return index;
        ++index;
    }
    const Action::Preset* preset = current_->as<Action::Preset>();
    if (!preset) return -1;
    const auto all = entries();
    return static_cast<int>(all.indexOf(QString::fromStdString(preset->name)));
}

void ActionPickerModel::setInherit(bool value) {
    if (value == inherit_) return;
    inherit_ = value;
    emit inheritChanged();
}

void ActionPickerModel::setSearch(const QString& value) {
    if (value == search_) return;
    search_ = value;
    sections_ = pickerSections(search_);
    // Stays 0 even when nothing matches; highlighted() checks the range and then returns an empty
    // string.
    highlight_ = 0;
    emit searchChanged();
    emit sectionsChanged();
    emit highlightedChanged();
}

void ActionPickerModel::setUrl(const QString& value) {
    if (value == url_) return;
    url_ = value;
    emit urlChanged();
}

void ActionPickerModel::setRecording(bool value) {
    if (value == recording_) return;
    // Starting needs room for another chord, while stopping is accepted even when the sequence is
    // full.
    if (value && !canAdd()) return;
    recording_ = value;
    emit keysChanged();
}

QVariantList ActionPickerModel::windows() const {
    QVariantList out;
    for (const WindowShortcut& w : sections_.windows)
        out.append(QVariantMap{{QStringLiteral("id"), QString::fromUtf8(w.id)},
                               {QStringLiteral("title"), QString::fromUtf8(screenTitle(w))},
                               {QStringLiteral("symbol"), QString::fromUtf8(w.symbol)},
                               {QStringLiteral("checked"), checked(current_, w)}});
    return out;
}

QVariantList ActionPickerModel::directions() const {
    QVariantList out;
    for (SpaceDirection d : sections_.directions)
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(rawValue(d))},
                               {QStringLiteral("title"), QString::fromUtf8(screenTitle(d))},
                               {QStringLiteral("icon"), QString::fromUtf8(icon(d))}});
    return out;
}

QStringList ActionPickerModel::browser() const {
    QStringList out;
    for (const std::string& name : sections_.browser) out << QString::fromStdString(name);
    return out;
}

QStringList ActionPickerModel::openKinds() const {
    QStringList out;
    for (const std::string& kind : sections_.openKinds) out << QString::fromStdString(kind);
    return out;
}

QVariantList ActionPickerModel::groups() const {
    QVariantList out;
    for (const PickerSections::Group& group : sections_.groups) {
        QVariantList items;
        for (const std::string& item : group.items)
            items.append(
                QVariantMap{{QStringLiteral("name"), QString::fromStdString(item)},
                            {QStringLiteral("title"), QString::fromUtf8(screenPresetName(item))}});
        out.append(QVariantMap{{QStringLiteral("title"), QString::fromStdString(group.title)},
                               {QStringLiteral("items"), items}});
    }
    return out;
}

QStringList ActionPickerModel::systemShortcuts() const {
    QStringList out;
    for (const WindowShortcut& w : WindowShortcut::all()) out << QString::fromUtf8(screenTitle(w));
    return out;
}

// The order here is what highlight_ indexes and what currentEntry() counts on, so windows must
// stay first and a reordering on screen has to be repeated here.
QStringList ActionPickerModel::entries() const {
    QStringList out;
    for (const WindowShortcut& w : sections_.windows) out << QString::fromUtf8(w.id);
    for (SpaceDirection d : sections_.directions) out << QString::fromUtf8(rawValue(d));
    for (const std::string& name : sections_.browser) out << QString::fromStdString(name);
    for (const PickerSections::Group& group : sections_.groups)
        for (const std::string& item : group.items) out << QString::fromStdString(item);
    return out;
}

QString ActionPickerModel::highlighted() const {
    const QStringList all = entries();
    if (highlight_ < 0 || highlight_ >= all.size()) return {};
    return all[highlight_];
}

bool ActionPickerModel::empty() const {
    // entries() covers windows, directions, browser and groups; the remaining sections have no
    // keyboard entries and must be tested separately, or a search matching only "Open URL" would
    // count as empty.
    return entries().isEmpty() && !sections_.fixed && sections_.openKinds.empty() &&
           !sections_.address && !sections_.mouse;
}

// Stops at the ends instead of wrapping: with 5 entries and the highlight on 4, moving by 1 stays
// on 4 and emits nothing.
void ActionPickerModel::moveHighlight(int by) {
    const auto size = static_cast<int>(entries().size());
    if (size == 0) return;
    // From no highlight, either way starts at the first entry.
    const int next = highlight_ < 0 ? 0 : std::clamp(highlight_ + by, 0, size - 1);
    if (next == highlight_) return;
    highlight_ = next;
    emit highlightedChanged();
}

void ActionPickerModel::chooseHighlighted() {
    const QString name = highlighted();
    if (!name.isEmpty()) choosePreset(name);
}

void ActionPickerModel::choose(const std::optional<Action>& action) {
    emit chosen(toVariant(action));
}

void ActionPickerModel::choosePreset(const QString& name) {
    const std::string text = name.toStdString();
    // Window ids and direction names arrive here as well as grouped presets, so each must be a
    // known preset name to be chosen.
    if (!isPreset(text)) return;
    choose(Action::preset(text));
}

void ActionPickerModel::useGlobal() {
    choose(std::nullopt);
}
void ActionPickerModel::chooseNative() {
    choose(Action::native());
}
void ActionPickerModel::chooseDisabled() {
    choose(Action::disabled());
}

void ActionPickerModel::saveKeys() {
    if (keys_.empty()) return;
    choose(Action::keys(keys_));
}

void ActionPickerModel::chooseAddress() {
    // Parses the text by the same rule as canSet(), so an address that cannot be set is ignored
    // here too.
    if (const std::optional<Action> action = webAction(url_)) choose(action);
}

void ActionPickerModel::chooseFile(const QUrl& file, bool folder) {
    if (!file.isLocalFile()) return;
    const QString path = file.toLocalFile();
    // A file URL can still hold a relative path, as "file:notes.txt" does; only absolute paths go
    // on.
    if (!path.startsWith(QLatin1Char('/'))) return;
    choose(Action::open(Url::file(path.toStdString(), folder)));
}

// Recording ends whether or not a chord came. Room is checked again because addSystemShortcut()
// may have filled the sequence since recording began; the chord is then dropped.
void ActionPickerModel::recorded(const QVariant& chord) {
    if (const std::optional<Chord> value = chordFrom(chord); value && canAdd())
        keys_.push_back(*value);
    recording_ = false;
    emit keysChanged();
}

void ActionPickerModel::addSystemShortcut(int index) {
    // The index refers to the complete list that systemShortcuts() shows, not to the filtered
    // windows().
    const auto all = WindowShortcut::all();
    if (index < 0 || static_cast<std::size_t>(index) >= all.size() || !canAdd()) return;
    keys_.push_back(all[static_cast<std::size_t>(index)].chord());
    emit keysChanged();
}

void ActionPickerModel::clear() {
    keys_.clear();
    // A running recording ends together with the sequence; keysChanged reports both.
    recording_ = false;
    emit keysChanged();
}

}  // namespace vostrel
