import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// One row of the mapping editor: a button's interaction, its action in the edited profile and
// the push button that opens the action picker in a popover.
Item {
    id: row

    property int button: 3
    // A trigger raw value, "Single click" to "Drag right".
    property string trigger: "Single click"
    // True while the picker popover is open.
    property bool picking: false

    readonly property alias title: mapping.title
    readonly property alias tooltip: mapping.tooltip
    readonly property alias inherit: mapping.inherit

    // What the row needs for the whole title, whatever width it has now (the button's limit
    // follows the row's width, so the layout's own implicit width would only keep it small).
    implicitWidth: triggerLabel.implicitWidth + layout.spacing + push.implicitWidth
    implicitHeight: layout.implicitHeight

    MappingModel {
        id: mapping
        app: App
        button: row.button
        trigger: row.trigger
    }

    // Another button, trigger or profile makes this another row: it starts with the popover
    // closed, so a choice is never saved under a key the picker was not opened for.
    onButtonChanged: picking = false
    onTriggerChanged: picking = false
    Connections {
        target: App.window
        ignoreUnknownSignals: true
        function onEditingChanged() { row.picking = false }
    }


    RowLayout {
        id: layout
        anchors.fill: parent
        spacing: 8

        Label {
            id: triggerLabel
            objectName: "triggerText"
            text: mapping.trigger
            font.pixelSize: Theme.bodySize
            Layout.alignment: Qt.AlignVCenter
        }
        Item { Layout.fillWidth: true }
        Button {
            id: push
            objectName: "mappingButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.maximumWidth: row.width * 0.7
            hoverEnabled: true
            leftPadding: 8
            rightPadding: 6
            topPadding: 3
            bottomPadding: 3
            font.pixelSize: Theme.bodySize
            contentItem: RowLayout {
                spacing: 5
                Glyph {
                    objectName: "globe"
                    visible: mapping.inherit
                    name: "globe"
                    color: Theme.palette.buttonText
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                }
                Label {
                    objectName: "mappingTitle"
                    text: mapping.title
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: push.font
                    // The whole title asks for room; only the button's own limit elides it.
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                }
                Glyph {
                    name: "chevron.up.chevron.down"
                    color: Theme.palette.buttonText
                    Layout.preferredWidth: Theme.caption2Size
                    Layout.preferredHeight: Theme.caption2Size
                }
            }
            ToolTip.text: mapping.tooltip
            ToolTip.visible: hovered && !row.picking
            ToolTip.delay: 700
            Accessible.name: mapping.accessibleLabel
            onClicked: row.picking = true
            // Return opens the picker as Space does.
            Keys.onReturnPressed: row.picking = true
            Keys.onEnterPressed: row.picking = true
        }
    }

    Popup {
        id: popover
        objectName: "popover"
        parent: push
        // Next to the button that opened it, so the row it edits stays in sight: dropped below
        // the button or raised above it, shortened to the room there down to `shortest`; where
        // neither side has that much, beside the button, right of it or else left of it.
        // Never beyond the window, where it would be cut off.
        readonly property real tallest: 454
        readonly property real shortest: 300
        property string side: "below"
        property real room: tallest
        property real top: 0
        property real left: 0
        margins: 6
        width: 316
        height: Math.min(room, tallest)
        x: side === "right" ? push.width + 8
         : side === "left" ? -width - 8
         : Math.max(margins - left, push.width - width)
        y: side === "below" ? push.height + 4
         : side === "above" ? -height - 4
         : Math.max(margins - top, Math.min(push.height / 2 - height / 2,
                                             push.Window.height - margins - top - height))
        onAboutToShow: {
            const place = push.mapToItem(null, 0, 0)
            top = place.y
            left = place.x
            const windowWidth = push.Window.width
            const windowHeight = push.Window.height
            const below = windowHeight - (top + push.height + 4) - margins
            const over = top - 4 - margins
            if (below >= tallest || (below >= shortest && below >= over)) {
                side = "below"
                room = below
            } else if (over >= shortest) {
                side = "above"
                room = over
            } else {
                side = left + push.width + 8 + width <= windowWidth - margins
                    || left - 8 - width < margins ? "right" : "left"
                room = windowHeight - 2 * margins
            }
        }
        padding: 0
        modal: false
        focus: true
        visible: row.picking
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: row.picking = false

        background: Rectangle {
            radius: 8
            color: Theme.palette.window
            border.color: Qt.rgba(0, 0, 0, 0.22)
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.leftMargin: -1
                anchors.rightMargin: -1
                anchors.bottomMargin: -4
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.12)
            }
        }

        contentItem: Loader {
            objectName: "pickerLoader"
            active: row.picking
            focus: true
            sourceComponent: ActionPicker {
                subject: Names.label(row.button) + " · " + row.trigger
                button: row.button
                current: mapping.shown
                inherit: mapping.application
                save: function(action) { mapping.save(action) }
                onDone: {
                    // The keyboard goes on from the row it edited, with its focus ring drawn.
                    // Before the popover closes: closing hands the focus back itself, for no
                    // reason given, and Qt 6.8 then keeps that reason (no ring) when the
                    // button, already focused, is asked again.
                    push.forceActiveFocus(Qt.TabFocusReason)
                    row.picking = false
                }
            }
        }
    }
}
