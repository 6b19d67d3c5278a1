import QtQuick
import Vostrel.App

// One clickable key of the drawn mouse: its shape filled and stroked, the shape as its hit area.
// Its face places itself over the key in the diagram's box (KeyFace says why it is an image).
Item {
    id: key

    required property Item diagram
    required property int button
    required property int part

    readonly property bool pressed: diagram.pressedButtons.indexOf(button) >= 0
    readonly property bool selected: diagram.asked >= 0 ? diagram.asked === part
                                                        : diagram.selectedButton === button
    readonly property bool hovered: diagram.hover === button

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

    width: 228
    height: 350

    KeyFace {
        id: face
        objectName: "keyFace"
        part: key.part
        fill: key.fill
        stroke: key.stroke
        strokeWidth: key.strokeWidth
    }

    // In the diagram's box beside the face: a mask is asked about points of its own parent.
    MouseArea {
        objectName: "keyArea"
        anchors.fill: parent
        containmentMask: face
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: key.diagram.select(key.button)
        onEntered: key.diagram.hover = key.button
        // Only clear our own hover, so moving straight onto the next key keeps its hover.
        onExited: if (key.diagram.hover === key.button) key.diagram.hover = -1
    }
}
