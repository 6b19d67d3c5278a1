import QtQuick
import QtQuick.Controls
import Vostrel.App

// A push button whose command destroys something: red text, dimmed while disabled; filled in
// red where it is the default command.
PushButton {
    tint: Theme.legible(Theme.destructiveBase, palette.highlightedText, 4.6)
    palette.buttonText: enabled ? Theme.destructive : Theme.secondary
}
