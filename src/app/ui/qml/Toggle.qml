import QtQuick
import QtQuick.Controls

// A switch drawn as a rounded track with a sliding knob.
Switch {
    id: toggle
    property bool small: false
    readonly property int trackWidth: small ? 26 : 34
    readonly property int trackHeight: small ? 15 : 20

    padding: 0
    spacing: 0
    implicitWidth: trackWidth
    implicitHeight: trackHeight

    indicator: Rectangle {
        width: toggle.trackWidth
        height: toggle.trackHeight
        x: toggle.leftPadding
        y: (toggle.height - height) / 2
        radius: height / 2
        opacity: toggle.enabled ? 1 : 0.5
        color: toggle.checked ? Theme.accent : (Theme.dark ? "#4a4a4d" : "#d9d9dd")
        border.color: toggle.checked ? Qt.darker(Theme.accent, 1.1)
                                     : (Theme.dark ? "#5a5a5e" : "#c7c7cc")
        border.width: 1

        Rectangle {
            readonly property int inset: 2
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            y: inset
            x: toggle.checked ? parent.width - width - inset : inset
            color: toggle.down ? "#f0f0f0" : "#ffffff"
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
    contentItem: Item {}
}
