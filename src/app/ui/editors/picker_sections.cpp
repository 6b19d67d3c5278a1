/*
 * Decides which entries of the action picker survive a search and supplies the small rules its
 * model applies. pickerSections runs names and section headings through matches(), adds a chord
 * comparison for window shortcuts and grouped presets, and returns a freshly built result. The
 * other functions link actions to the editors: prefill splits an action into editor fields,
 * webAction builds one from typed text, and the rest give labels, limits and refusals. No state is
 * kept between calls.
 */
#include "app/ui/editors/picker_sections.hpp"

#include <QLocale>
#include <QCoreApplication>

#include <algorithm>

#include "model/config.hpp"
#include "model/names.hpp"
#include "model/screen_names.hpp"

namespace vostrel {

namespace {

bool anyMatch(const QString& search, std::initializer_list<std::string_view> texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](std::string_view text) { return matches(search, text); });
}

// The chord as the configuration spells it, with the modifier symbols: "⌘C".
std::string storedSpelling(std::uint16_t code, std::uint64_t flags) {
    std::string text;
    for (const Chord::Modifier& modifier : Chord::mods)
        if (flags & modifier.flag) text += modifier.symbol;
    if (const auto special = Chord::specialName(code)) return text + std::string(*special);
    return text + keyText(code);
}

// A preset's chord is found by either spelling: "Ctrl+C" as Linux writes it, "⌘C" as stored.
bool chordMatches(const QString& search, std::string_view name) {
    if (search.isEmpty()) return true;
    const std::optional<PresetEntry> entry = preset(name);
    // Media presets are not searched by chord, and a name that is no preset has none to compare.
    if (!entry || entry->media) return false;
    // Drops flag bits outside the modifier mask before either spelling is built.
    const std::uint64_t flags = entry->flags & Chord::mask;
    return matches(search, shortcutText(entry->code, flags)) ||
           matches(search, storedSpelling(entry->code, flags));
}

// Offered in the first three sections, so the preset groups leave them out.
bool offeredAbove(std::string_view name) {
    // Compares with the full lists, not the filtered ones, so a preset that the search hides from
    // its own section does not turn up in a group instead.
    if (spaceDirection(name)) return true;
    if (std::find(std::begin(browserNames), std::end(browserNames), name) != std::end(browserNames))
        return true;
    const auto all = WindowShortcut::all();
    return std::any_of(all.begin(), all.end(),
                       [&](const WindowShortcut& w) { return w.id == name; });
}

}  // namespace

bool matches(const QString& search, const QString& text) {
    if (search.isEmpty()) return true;
    const QLocale locale;
    // Both sides are lowered by the default locale first, because case folding alone ignores
    // language rules such as the Turkish dotless i.
    return locale.toLower(text).contains(locale.toLower(search), Qt::CaseInsensitive);
}

bool matches(const QString& search, std::string_view text) {
    return matches(search, QString::fromUtf8(text));
}

// Headings count as search text for their entries: "navigation" keeps both Back and Forward, while
// "back" keeps only Back in that section. An empty search passes every test and so shows
// everything.
PickerSections pickerSections(const QString& search) {
    PickerSections out;
    for (const WindowShortcut& w : WindowShortcut::all())
        if (anyMatch(search, {w.title, w.id, screenTitle(w), "System Shortcuts", "Windows"}) ||
            chordMatches(search, w.id))
            out.windows.push_back(w);
    for (SpaceDirection d : allSpaceDirections)
        if (anyMatch(search,
                     {title(d), rawValue(d), screenTitle(d), "Switch Workspaces",
                      "Swipe Between Pages", "Switch Spaces", "Full-screen apps", "Windows"}))
            out.directions.push_back(d);
    for (std::string_view name : browserNames)
        if (anyMatch(search, {name, "Browser History", "Navigation"}))
            out.browser.emplace_back(name);
    out.fixed = search.isEmpty();
    // The word "Open" is part of the searched text, so "open" keeps all three kinds and the
    // address field, while "folder" keeps one kind.
    for (std::string_view kind : fileKinds)
        if (matches(search, QStringLiteral("Open ") + QString::fromUtf8(kind)))
            out.openKinds.emplace_back(kind);
    out.address = matches(search, QStringLiteral("Open URL"));
    out.mouse = anyMatch(search, {"Mouse", "Click a button", "Middle click", "Scroll", "Wheel"});
    for (const PresetGroup& group : groups()) {
        PickerSections::Group visible{std::string(group.name), {}};
        // A matching group title keeps all the group's items except those offered above; if none
        // remain, the group is left out despite the match.
        const bool titleMatches = matches(search, group.name);
        for (const PresetItem& item : group.items)
            if (!offeredAbove(item.name) &&
                (titleMatches || matches(search, item.name) ||
                 matches(search, screenPresetName(item.name)) || chordMatches(search, item.name)))
                visible.items.emplace_back(item.name);
        if (!visible.items.empty()) out.groups.push_back(std::move(visible));
    }
    return out;
}

bool checked(const std::optional<Action>& current, const WindowShortcut& shortcut) {
    // Equality of titles decides, whatever kind of action carries the title; no action means no
    // checkmark.
    return current && current->title() == shortcut.title;
}

std::optional<Action> webAction(const QString& text) {
    const std::optional<Url> url = Url::parse(text.toStdString());
    if (!url || !web(*url)) return std::nullopt;
    return Action::open(*url);
}

PickerPrefill prefill(const std::optional<Action>& current) {
    PickerPrefill out;
    if (!current) return out;
    if (const auto* keys = current->as<Action::Keys>()) out.keys = keys->chords;
    // An open action for anything but a web address leaves the field empty, as webAction() would
    // refuse that text.
    if (const auto* open = current->as<Action::Open>(); open && web(open->url))
        out.url = QString::fromStdString(open->url.absolute());
    if (const auto* click = current->as<Action::Click>()) out.clickButton = click->button;
    if (const auto* scroll = current->as<Action::Scroll>()) {
        out.direction = scroll->direction;
        out.notches = scroll->notches;
    }
    return out;
}

QStringList clickButtonNames() {
    QStringList names;
    // Starts at 0 and skips nothing, so a name's position is its button number and needs no
    // conversion.
    for (std::int64_t button = 0; button <= Config::maxClickButton; ++button)
        names << QString::fromStdString(label(button));
    return names;
}

QString clickRefusal(std::int64_t own, std::int64_t clicked) {
    // A row without a button passes -1, which equals none of the offered numbers, so nothing is
    // refused.
    if (own != clicked) return {};
    return QCoreApplication::translate("ActionPicker", "A button can’t click itself.");
}

bool canAddChord(std::size_t count) {
    // Strictly less, as the count is taken before adding: one below the limit still admits the
    // last chord.
    return count < Config::maxChords;
}

QString sequenceText(const std::vector<Chord>& keys) {
    QStringList names;
    for (const Chord& chord : keys) names << QString::fromStdString(screenName(chord));
    // A single chord gives its name without an arrow, and no chords give an empty text.
    return names.join(QStringLiteral(" → "));
}

}  // namespace vostrel
