#include "app/ui/editors/key_chord.hpp"

#include "model/chord_naming.hpp"
#include "model/keycodes.hpp"

namespace vostrel {

namespace {

constexpr std::uint16_t escapeCode = 53;

// X reports modifier keys as key presses of their own; they only ever change the flags of the
// key that follows, so they neither record nor refuse.
bool modifierKey(std::optional<std::uint16_t> code, int key) {
    if (code && *code > escapeCode && *code <= 63) return true;
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

bool printable(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

}  // namespace

std::uint64_t flagsFromModifiers(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ControlModifier) flags |= Chord::control;
    if (modifiers & Qt::AltModifier) flags |= Chord::option;
    if (modifiers & Qt::ShiftModifier) flags |= Chord::shift;
    if (modifiers & Qt::MetaModifier) flags |= Chord::command;
    return flags;
}

std::optional<std::uint16_t> macKeyCode(std::uint32_t xKeyCode) {
    if (xKeyCode <= static_cast<std::uint32_t>(xKeyCodeOffset)) return std::nullopt;
    return macFromEvdev(static_cast<int>(xKeyCode) - xKeyCodeOffset);
}

std::optional<QString> unmodifiedText(const KeyPress& press) {
    const auto others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(press.modifiers & others) && printable(press.text)) return press.text;
    // With Ctrl, Alt or Super held the typed text is a control character or nothing; the key
    // symbol at the shift level held is what the key types without them.
    if (press.key > 0 && press.key < Qt::Key_Escape) {
        const char32_t ucs4 = static_cast<char32_t>(press.key);
        const QString symbol = QString::fromUcs4(&ucs4, 1);
        if (printable(symbol)) {
            // Qt names letter keys by their capital; the case does not survive naming anyway.
            return press.modifiers & Qt::ShiftModifier ? symbol : symbol.toLower();
        }
    }
    return std::nullopt;
}

KeyVerdict interpret(const KeyPress& press) {
    if (press.autoRepeat) return {KeyOutcome::ignore, std::nullopt};
    const std::optional<std::uint16_t> code = macKeyCode(press.xKeyCode);
    if (code == escapeCode || (!code && press.key == Qt::Key_Escape))
        return {KeyOutcome::cancel, std::nullopt};
    if (modifierKey(code, press.key)) return {KeyOutcome::ignore, std::nullopt};
    if (!code) return {KeyOutcome::refuse, std::nullopt};
    const std::optional<QString> text = unmodifiedText(press);
    std::optional<std::string> utf8;
    if (text) utf8 = text->toStdString();
    std::optional<Chord> chord =
        chordFromKeyEvent(*code, flagsFromModifiers(press.modifiers),
                          utf8 ? std::optional<std::string_view>(*utf8) : std::nullopt);
    if (!chord) return {KeyOutcome::refuse, std::nullopt};
    return {KeyOutcome::record, std::move(chord)};
}

}  // namespace vostrel
