import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// One rounded group of a grouped form; rows are stacked with hairlines between them.
ColumnLayout {
    id: section
    property string title: ""
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 6

    Label {
        visible: section.title !== ""
        text: section.title
        font.pixelSize: Theme.bodySize
        font.bold: true
        leftPadding: 4
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 2 * 12
        radius: 8
        color: Theme.group
        border.color: Theme.groupStroke
        border.width: 1

        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 12
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10
        }
    }
}
