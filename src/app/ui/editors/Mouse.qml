import QtQuick
import QtQuick.Controls
import Vostrel.App

// The drawn mouse seen from above. Its keys select a button and light up while held or hovered;
// during detection an arrow over a key shows the way it was dragged.
Item {
    id: root

    // Dark appearance; follows the palette unless set.
    property bool dark: Theme.dark
    property color accent: Theme.accent
    // Button number under the pointer, -1 when none.
    property int hover: -1
    // The key a step asks the user to press (a KeyFace part), shown selected instead of the
    // selected button; -1 when none.
    property int asked: -1

    readonly property alias pressedButtons: mouseKeys.pressed
    readonly property alias selectedButton: mouseKeys.selected

    function select(button) { mouseKeys.select(button) }
    // Keyboard order of the keys: primary, middle, secondary, then the side keys upwards.
    function keyItems() { return [key0, key2, key1, lowerKey(), upperKey()] }
    function lowerKey() { return sideKeys.itemAt(1) ? sideKeys.itemAt(1).key : null }
    function upperKey() { return sideKeys.itemAt(0) ? sideKeys.itemAt(0).key : null }
    function focusNext(button, by) {
        const keys = keyItems().filter(k => k !== null)
        const at = keys.findIndex(k => k.button === button)
        const next = keys[(at + by + keys.length) % keys.length]
        next.forceActiveFocus(Qt.TabFocusReason)
    }
    function label(button) { return Names.label(button) }
    // The middle of a key's face in the diagram's box; a button drawn nowhere is shown on the
    // body below the keys.
    function centreOf(button) {
        const key = keyItems().find(k => k !== null && k.button === button)
        switch (key ? key.part : -1) {
        case KeyFace.Primary: return Qt.point(57, 100)
        case KeyFace.Secondary: return Qt.point(171, 100)
        case KeyFace.Middle: return Qt.point(114, 60)
        case KeyFace.UpperSide: return Qt.point(14, 130)
        case KeyFace.LowerSide: return Qt.point(14, 188)
        }
        return Qt.point(114, 250)
    }
    function tint(opacity) { return Qt.rgba(accent.r, accent.g, accent.b, opacity) }

    implicitWidth: 228
    implicitHeight: 350

    MouseState { id: mouseKeys; app: App }

    // 1: base with its drop shadow (black at 0.22, blur radius 12, 10 below the base).
    ShellShadow {
        objectName: "shadow"
        x: -32
        y: 5 + 10 - 32
        width: 228 + 64
        height: 350 + 64
        radius: 12
        opacity: 0.22
    }
    // 2a, 2b: the base and the body's shading and highlight, drawn as one image (MouseShell
    // says why).
    MouseShell {
        objectName: "body"
        width: 228
        height: 350
        part: MouseShell.Under
        dark: root.dark
    }

    // 2c, 2d: primary and secondary keys.
    // Clipped to the shell with their strokes, which therefore do not run along its edge.
    Key {
        id: key0
        objectName: "key0"; diagram: root; button: 0; part: KeyFace.Primary
    }
    Key {
        id: key1
        objectName: "key1"; diagram: root; button: 1; part: KeyFace.Secondary
    }

    // 3, 4, 5, 7: outline, wheel well, wheel and the side sockets, one image over the main keys
    // (the sockets touch nothing drawn between them).
    MouseShell {
        objectName: "outline"
        width: 228
        height: 350
        part: MouseShell.Over
    }
    // 5: the wheel's 13 ridges.
    // Stacked with 3 points between neighbours, the stack centred in the wheel.
    Repeater {
        model: 13
        delegate: Rectangle {
            required property int index
            objectName: "ridge"
            x: 114 - 7.5
            y: 85 - (13 + 12 * 3) / 2 + index * (1 + 3)
            width: 15
            height: 1
            color: Qt.rgba(1, 1, 1, 0.36)
        }
    }

    // 6: middle key.
    Key { id: key2; objectName: "key2"; diagram: root; button: 2; part: KeyFace.Middle }

    // 8: the side keys, over their sockets. The upper key is the second side button.
    Repeater {
        id: sideKeys
        model: 2
        delegate: Item {
            id: side
            required property int index
            readonly property alias key: sideKey
            width: 228
            height: 350
            Key {
                id: sideKey
                objectName: side.index === 0 ? "upperSide" : "lowerSide"
                diagram: root
                button: side.index === 0 ? mouseKeys.upper : mouseKeys.lower
                part: side.index === 0 ? KeyFace.UpperSide : KeyFace.LowerSide
            }
        }
    }

    // 9: the drag detection last heard, an arrow on an accent disc over its key.
    Rectangle {
        id: dragBadge
        objectName: "dragBadge"
        readonly property int button: App.detection.dragButton
        readonly property string direction: App.detection.dragDirection
        // Turns of the right arrow for each drag, in degrees.
        readonly property var turns: ({"Drag up": -90, "Drag down": 90, "Drag left": 180,
                                       "Drag right": 0})
        readonly property var words: ({"Drag up": qsTr("dragged up"),
                                       "Drag down": qsTr("dragged down"),
                                       "Drag left": qsTr("dragged left"),
                                       "Drag right": qsTr("dragged right")})
        readonly property point centre: root.centreOf(button)
        visible: App.detection.detecting && button >= 0 && direction in turns
        width: 26
        height: 26
        radius: 13
        x: centre.x - width / 2
        y: centre.y - height / 2
        color: root.accent
        border.color: Qt.rgba(1, 1, 1, 0.9)
        border.width: 1.5

        Accessible.role: Accessible.StaticText
        Accessible.name: visible ? root.label(button) + " " + words[direction] : ""

        Glyph {
            objectName: "dragArrow"
            anchors.centerIn: parent
            width: 16
            height: 16
            name: "arrow.right"
            color: "white"
            rotation: dragBadge.turns[dragBadge.direction] || 0
        }
    }
}
