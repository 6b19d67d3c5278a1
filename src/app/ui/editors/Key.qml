import QtQuick
import QtQuick.Shapes

// One clickable key of the drawn mouse: its shape filled and stroked, the shape as its hit area.
Shape {
    id: key

    required property Item diagram
    required property int button
    required property string path
    // The outline to paint instead of stroking `path`, as a filled band, for a key clipped by
    // the shell; given the stroke width. Empty: `path` is stroked.
    property var outline: null
    readonly property string outlinePath: outline ? outline(strokeWidth) : ""

    readonly property bool pressed: diagram.pressedButtons.indexOf(button) >= 0
    readonly property bool selected: diagram.selectedButton === button
    readonly property bool hovered: diagram.hover === button

    width: 228
    height: 350
    containsMode: Shape.FillContains

    Accessible.role: Accessible.Button
    Accessible.name: diagram.label(button)
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: diagram.select(button)

    // Reached with Tab; the arrows go on to the neighbouring key, Space or Return selects.
    activeFocusOnTab: true
    Keys.onSpacePressed: diagram.select(button)
    Keys.onReturnPressed: diagram.select(button)
    Keys.onEnterPressed: diagram.select(button)
    Keys.onLeftPressed: diagram.focusNext(button, -1)
    Keys.onUpPressed: diagram.focusNext(button, -1)
    Keys.onRightPressed: diagram.focusNext(button, 1)
    Keys.onDownPressed: diagram.focusNext(button, 1)

    // The first state that applies paints: pressed, selected, hovered, otherwise.
    readonly property color fill: pressed ? diagram.accent
                                : selected ? diagram.tint(0.33)
                                : hovered ? diagram.tint(0.16)
                                : Qt.rgba(1, 1, 1, 0.001)
    readonly property color stroke: pressed || selected || activeFocus ? diagram.accent : Qt.rgba(0, 0, 0, 0.28)
    readonly property real strokeWidth: selected || activeFocus ? 2 : 1

    ShapePath {
        fillColor: key.fill
        strokeColor: key.outlinePath.length > 0 ? "transparent" : key.stroke
        strokeWidth: key.strokeWidth
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: key.path }
    }

    // Not part of the hit area: the key is hit only by its shape.
    Shape {
        objectName: "keyOutline"
        visible: key.outlinePath.length > 0
        anchors.fill: parent
        ShapePath {
            fillColor: key.stroke
            strokeColor: "transparent"
            PathSvg { path: key.outlinePath }
        }
    }

    MouseArea {
        objectName: "keyArea"
        anchors.fill: parent
        containmentMask: key
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: key.diagram.select(key.button)
        onEntered: key.diagram.hover = key.button
        // Only clear our own hover, so moving straight onto the next key keeps its hover.
        onExited: if (key.diagram.hover === key.button) key.diagram.hover = -1
    }
}
