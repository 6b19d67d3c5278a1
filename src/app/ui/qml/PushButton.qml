import QtQuick
import QtQuick.Controls

// A push button with the roomier padding of a desktop dialog button.
Button {
    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Theme.bodySize
    opacity: enabled ? 1 : 0.45
}
