import QtQuick
import QtQuick.Controls

// A button drawn as a link: accent-coloured text, no chrome.
AbstractButton {
    id: link
    // The controls' palette, so drawn parts match them.
    Control { id: tone; visible: false }

    hoverEnabled: true
    padding: 0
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
