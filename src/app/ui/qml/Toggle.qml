import QtQuick
import QtQuick.Controls

// A switch drawn as a rounded track with a sliding knob. It shows `value`; flipping it reports
// the wish through `flipped` and it goes back to following `value`, so it shows the real state.
Switch {
    id: toggle
    property bool small: false
    property bool value: false
    signal flipped(bool on)
    readonly property int trackWidth: small ? 26 : 34
    readonly property int trackHeight: small ? 15 : 20

    padding: 0
    spacing: 0
    implicitWidth: trackWidth
    implicitHeight: trackHeight
    checked: value
    onToggled: {
        toggle.flipped(toggle.checked);
        toggle.checked = Qt.binding(() => toggle.value);
    }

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

        // The keyboard focus, as a ring around the track.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            visible: toggle.visualFocus
        }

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
