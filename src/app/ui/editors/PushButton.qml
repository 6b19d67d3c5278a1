import QtQuick
import QtQuick.Controls

// A regular push button with room around its title.
Button {
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
}
