import QtQuick
import QtQuick.Controls

// A filled, accent-coloured push button: the step's main command.
Button {
    id: button
    // The controls' palette, so drawn parts match them.
    Control { id: tone; visible: false }

    font.pixelSize: 13
    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
    contentItem: Label {
        text: button.text
        font: button.font
        color: tone.palette.highlightedText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 24
        radius: 5
        opacity: button.enabled ? 1 : 0.45
        color: button.down ? Qt.darker(tone.palette.highlight, 1.2) : tone.palette.highlight
        border.color: "transparent"
        // The focus shows as a ring outside the filled button, which its own colour would hide.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: tone.palette.highlight
            visible: button.visualFocus
        }
    }
}
