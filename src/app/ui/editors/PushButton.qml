import QtQuick
import QtQuick.Controls

// The program's push button, the same as the settings window's: the padding of a desktop
// dialog button, the body font, dimmed while disabled.
Button {
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
}
