import QtQuick
import QtQuick.Controls
import Vostrel.App

// A push button whose command destroys something: red text, dimmed while disabled.
PushButton {
    palette.buttonText: enabled ? Theme.destructive : Theme.secondary
}
