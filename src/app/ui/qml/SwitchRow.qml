import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// A labelled switch showing `value`; flipping it reports the wish through `flipped` and the
// switch goes back to following `value`, so it always shows the real state.
RowLayout {
    id: row
    property string text: ""
    property bool value: false
    signal flipped(bool on)

    Layout.fillWidth: true
    spacing: 8

    Label {
        Layout.fillWidth: true
        text: row.text
        font.pixelSize: Theme.bodySize
        elide: Text.ElideRight
    }
    Toggle {
        id: toggle
        objectName: row.objectName + "Switch"
        value: row.value
        Accessible.name: row.text
        onFlipped: on => row.flipped(on)
    }
}
