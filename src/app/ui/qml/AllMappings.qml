import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The "Button Mappings" page: every button above the primary one with the interactions that do
// something, and always its single click.
Flickable {
    id: page
    contentWidth: column.width + 44
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: PageScrollBar {}
    ScrollBar.horizontal: PageScrollBar {}

    ColumnLayout {
        id: column
        // Rows narrower than this would cut their titles to nothing: the page scrolls instead.
        width: Math.max(page.width - 44, 380)
        x: 22
        spacing: 18

        Item { implicitHeight: 4 }

        Label {
            objectName: "mappingsDiagnostic"
            visible: App.detection.detecting
            text: App.detection.diagnostic
            font.pixelSize: Theme.bodySize
        }

        Repeater {
            objectName: "mappingSections"
            model: App.mappingSections
            delegate: FormSection {
                id: section
                required property var modelData
                objectName: "section:" + modelData.button
                title: modelData.name

                Repeater {
                    model: section.modelData.triggers
                    delegate: Mapping {
                        required property string modelData
                        objectName: "row:" + section.modelData.button + "/" + modelData
                        Layout.fillWidth: true
                        button: section.modelData.button
                        trigger: modelData
                    }
                }
                Label {
                    objectName: "edit:" + section.modelData.button
                    text: qsTr("Edit interactions…")
                    color: Theme.link
                    font.pixelSize: Theme.bodySize
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: App.editInteractions(section.modelData.button)
                    }
                }
            }
        }

        Item { implicitHeight: 8 }
    }
}
