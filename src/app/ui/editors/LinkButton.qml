import QtQuick
import QtQuick.Controls

// A button drawn as a link: accent-coloured text, no chrome.
AbstractButton {
    id: link
    // The controls' palette, so drawn parts match them.
    Control { id: tone; visible: false }

    // Highlighted by the keyboard of the list it sits in.
    property bool lit: false

    hoverEnabled: true
    padding: 0
    background: Rectangle {
        radius: 4
        color: link.lit ? Qt.rgba(tone.palette.highlight.r, tone.palette.highlight.g, tone.palette.highlight.b, 0.16) : "transparent"
        border.color: link.visualFocus || link.lit ? tone.palette.highlight : "transparent"
    }
    Accessible.role: Accessible.Link
    Accessible.name: text
    contentItem: Label {
        text: link.text
        font.pixelSize: link.font.pixelSize
        font.underline: link.hovered
        color: tone.palette.highlight
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
