import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vostrel.Editors

// The drawn mouse seen from above. Its keys select a button and light up while held or hovered.
Item {
    id: root

    // The Controller the diagram reads `pressed`, `selected` and `config.sides` from.
    property QtObject controller: Editors.controller
    // Dark appearance; follows the palette unless set.
    property bool dark: tone.palette.window.hslLightness < 0.5
    property color accent: tone.palette.highlight
    // Button number under the pointer, -1 when none.
    property int hover: -1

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
    function tint(opacity) { return Qt.rgba(accent.r, accent.g, accent.b, opacity) }

    implicitWidth: 228
    implicitHeight: 350

    // The controls' palette, so drawn parts match them.
    Control { id: tone; visible: false }
    MouseState { id: mouseKeys; controller: root.controller }

    readonly property var shading: dark ? [0.14, 0.31, 0.26, 0.18, 0.09]
                                        : [0.68, 0.94, 0.99, 0.92, 0.69]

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
    Shape {
        objectName: "base"
        y: 5
        width: 228
        height: 350
        ShapePath {
            fillColor: Qt.rgba(0, 0, 0, 0.7)
            strokeColor: "transparent"
            PathSvg { path: MouseGeometry.shell }
        }
    }

    // 2a, 2b: body shading and highlight, both filling the shell (the clip of the body).
    Shape {
        objectName: "body"
        width: 228
        height: 350
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 228; y2: 0
                GradientStop { position: 0.0; color: Qt.rgba(root.shading[0], root.shading[0], root.shading[0], 1) }
                GradientStop { position: 0.25; color: Qt.rgba(root.shading[1], root.shading[1], root.shading[1], 1) }
                GradientStop { position: 0.5; color: Qt.rgba(root.shading[2], root.shading[2], root.shading[2], 1) }
                GradientStop { position: 0.75; color: Qt.rgba(root.shading[3], root.shading[3], root.shading[3], 1) }
                GradientStop { position: 1.0; color: Qt.rgba(root.shading[4], root.shading[4], root.shading[4], 1) }
            }
            PathSvg { path: MouseGeometry.shell }
        }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 228 * 0.42; centerY: 350 * 0.37; centerRadius: 210
                focalX: centerX; focalY: centerY; focalRadius: 45
                GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.12) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.12) }
            }
            PathSvg { path: MouseGeometry.shell }
        }
    }

    // 2c, 2d: primary and secondary keys.
    // Clipped to the shell with their strokes, which therefore do not run along its edge.
    Key {
        id: key0
        objectName: "key0"; diagram: root; button: 0; path: MouseGeometry.primaryKey
        outline: (width) => MouseGeometry.mainKeyOutline(0, width)
    }
    Key {
        id: key1
        objectName: "key1"; diagram: root; button: 1; path: MouseGeometry.secondaryKey
        outline: (width) => MouseGeometry.mainKeyOutline(1, width)
    }

    // 3: outline.
    Shape {
        objectName: "outline"
        width: 228
        height: 350
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(1, 1, 1, 0.35)
            strokeWidth: 1
            PathSvg { path: MouseGeometry.shell }
        }
    }

    // 4: wheel well.
    Shape {
        width: 228
        height: 350
        ShapePath {
            fillColor: Qt.rgba(0, 0, 0, 0.85)
            strokeColor: "transparent"
            PathSvg { path: MouseGeometry.wheelWell }
        }
    }

    // 5: wheel with 13 ridges.
    Shape {
        width: 228
        height: 350
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 104.5; y1: 0; x2: 123.5; y2: 0
                GradientStop { position: 0.0; color: "#8e8e93" }
                GradientStop { position: 0.5; color: "black" }
                GradientStop { position: 1.0; color: "#8e8e93" }
            }
            PathSvg { path: MouseGeometry.wheel }
        }
    }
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
    Key { id: key2; objectName: "key2"; diagram: root; button: 2; path: MouseGeometry.middleKey }

    // 7, 8: side sockets, each followed by its key. The upper key is the second side button.
    Repeater {
        id: sideKeys
        model: 2
        delegate: Item {
            id: side
            required property int index
            readonly property alias key: sideKey
            width: 228
            height: 350
            Shape {
                width: 228
                height: 350
                ShapePath {
                    fillColor: Qt.rgba(0.2, 0.2, 0.2, 1)
                    strokeColor: "transparent"
                    PathSvg { path: MouseGeometry.socket(side.index) }
                }
            }
            Key {
                id: sideKey
                objectName: side.index === 0 ? "upperSide" : "lowerSide"
                diagram: root
                button: side.index === 0 ? mouseKeys.upper : mouseKeys.lower
                path: MouseGeometry.side(side.index)
            }
        }
    }
}
