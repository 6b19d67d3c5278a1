import QtQuick
import QtQuick.Controls
import Vostrel.App

// A button drawn as a link: accent-coloured text, no chrome.
AbstractButton {
    id: link

    // Highlighted by the keyboard of the list it sits in.
    property bool lit: false

    hoverEnabled: true
    padding: 0
    // Return follows the focused link, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        radius: 4
        color: link.lit ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : "transparent"
        border.color: link.visualFocus || link.lit ? Theme.accent : "transparent"
    }
    Accessible.role: Accessible.Link
    Accessible.name: text
    contentItem: Label {
        text: link.text
        font.pixelSize: link.font.pixelSize
        font.underline: link.hovered
        color: Theme.link
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
