import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// One row of the mapping editor: a button's interaction, its action in the edited profile and
// the push button that opens the action picker in a popover.
Item {
    id: row

    property int button: 3
    // A trigger raw value, "Single click" to "Click and hold".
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
        controller: App.controller
        button: row.button
        trigger: row.trigger
    }

    // Another button, trigger or profile makes this another row: it starts with the popover
    // closed, so a choice is never saved under a key the picker was not opened for.
    onButtonChanged: picking = false
    onTriggerChanged: picking = false
    Connections {
        target: App.controller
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
        }
    }

    Popup {
        id: popover
        objectName: "popover"
        parent: push
        // Left of the whole row where there is room, so the row it edits stays in sight (the
        // subject line says which it is); otherwise below the button, or above it when there
        // is more room there.
        x: beside ? rowLeft - width - 8 : push.width - width
        y: beside ? Math.max(-top + margins, Math.min(-height / 2 + push.height / 2,
                                                       push.Window.height - top - height - margins))
                  : above ? -height - 4 : push.height + 4
        property bool beside: false
        property real top: 0
        property real rowLeft: 0
        width: 316
        height: 454
        // Never beyond the window, where it would be cut off: below the button, else above it
        // when there is more room there, and moved or shortened to fit when neither has room.
        margins: 6
        property bool above: false
        onAboutToShow: {
            const place = push.mapToItem(null, 0, 0)
            top = place.y
            rowLeft = row.mapToItem(push, 0, 0).x
            beside = row.mapToItem(null, 0, 0).x - width - 8 >= margins
            const below = push.Window.height - (top + push.height + 4) - margins
            const over = top - 4 - margins
            above = below < height && over > below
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
                current: mapping.shown
                inherit: mapping.application
                save: function(action) { mapping.save(action) }
                onDone: row.picking = false
            }
        }
    }
}
