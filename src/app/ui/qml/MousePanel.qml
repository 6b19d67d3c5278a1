import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The "Mouse" page: the drawn mouse on the left, the chosen button's interactions on the right.
Flickable {
    id: page
    // Narrower than the drawing and the rows need, the page scrolls sideways instead of
    // cutting the rows at the right edge.
    contentWidth: Math.max(width, 560)
    contentHeight: Math.max(row.implicitHeight + 44, height)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: PageScrollBar {}
    ScrollBar.horizontal: PageScrollBar {}

    readonly property int selected: App.window.selected

    Item {
        width: page.contentWidth
        height: page.contentHeight

        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 22
            spacing: 26

            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 16
                Mouse {
                    objectName: "mouseDiagram"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 228
                    Layout.preferredHeight: 350
                }
                Label {
                    objectName: "mouseCaption"
                    Layout.preferredWidth: 236
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: App.detection.detecting ? App.detection.diagnostic : App.desktop.device
                    color: Theme.secondary
                    font.pixelSize: Theme.calloutSize
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                spacing: 12

                ComboBox {
                    id: picker
                    objectName: "buttonPicker"
                    Layout.preferredWidth: 220
                    implicitHeight: 32
                    font.pixelSize: 15
                    Accessible.name: qsTr("Button")
                    model: App.buttonChoices
                    textRole: "name"
                    valueRole: "button"
                    currentIndex: App.buttonChoices.findIndex(choice => choice.button === page.selected)
                    onActivated: index => App.window.selected = App.buttonChoices[index].button
                }

                ColumnLayout {
                    objectName: "mappingRows"
                    visible: page.selected !== 0
                    Layout.fillWidth: true
                    spacing: 12

                    Repeater {
                        model: page.selected !== 0 ? App.triggers : []
                        delegate: Mapping {
                            required property string modelData
                            objectName: "mouseRow:" + modelData
                            Layout.fillWidth: true
                            button: page.selected
                            trigger: modelData
                        }
                    }
                    Divider {}
                    PushButton {
                        objectName: "restoreButton"
                        text: qsTr("Restore Button")
                        font.pixelSize: Theme.captionSize + 1
                        padding: 4
                        onClicked: App.settings.restore(page.selected)
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Any assignment takes over the entire button. Unassigned interactions do nothing.")
                        color: Theme.secondary
                        font.pixelSize: Theme.captionSize
                        wrapMode: Text.Wrap
                    }
                }

                Label {
                    objectName: "primaryNote"
                    visible: page.selected === 0
                    text: qsTr("Primary click always stays available.")
                    color: Theme.secondary
                    font.pixelSize: Theme.bodySize
                }
            }
        }
    }
}
