import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion.impl
import Vostrel.App

// The program's push button: the roomier padding of a desktop dialog button and the body font,
// dimmed while disabled. Highlighted, it is the main or default command of its place, filled
// with `tint`; its focus then shows as a ring outside the fill, which the fill would hide.
Button {
    id: button
    // The fill of the highlighted button.
    property color tint: Theme.accentFill

    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Theme.bodySize
    opacity: enabled ? 1 : 0.45
    // Return presses the focused button, as Space does, like a desktop dialog's buttons.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.highlighted ? button.palette.highlightedText : button.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {
        implicitWidth: 80
        implicitHeight: 24
        // The style's own panel, as every other control of the window has.
        ButtonPanel {
            anchors.fill: parent
            control: button
            visible: !button.highlighted
        }
        Rectangle {
            anchors.fill: parent
            visible: button.highlighted
            radius: 3
            color: button.down ? Qt.darker(button.tint, 1.2) : button.tint
            border.color: Qt.darker(button.tint, 1.25)
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: parent.radius + 3
                color: "transparent"
                border.width: 2
                border.color: button.tint
                visible: button.visualFocus
            }
        }
    }
}
