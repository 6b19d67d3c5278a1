import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// A slider row: title, slider and its value with the unit, two decimals unless told otherwise
// ("0.55 s", "40 px").
RowLayout {
    id: row
    property string title: ""
    property real value: 0
    property real from: 0
    property real to: 1
    property real step: 0.01
    property string unit: "s"
    property int decimals: 2
    signal moved(real value)

    Layout.fillWidth: true
    spacing: 8

    Label {
        objectName: row.objectName + "Title"
        Layout.preferredWidth: 105
        text: row.title
        font.pixelSize: Theme.bodySize
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
    Slider {
        id: slider
        objectName: row.objectName + "Slider"
        Layout.fillWidth: true
        from: row.from
        to: row.to
        stepSize: row.step
        snapMode: Slider.SnapAlways
        value: row.value
        Accessible.name: row.title
        // Home and End go to the ends of the range, as on any desktop slider.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                row.moved(event.key === Qt.Key_Home ? row.from : row.to);
                event.accepted = true;
            }
        }
        onMoved: {
            row.moved(value);
            value = Qt.binding(() => row.value);
        }
    }
    Label {
        objectName: row.objectName + "Value"
        Layout.preferredWidth: 84
        horizontalAlignment: Text.AlignRight
        text: row.value.toFixed(row.decimals) + " " + row.unit
        font.pixelSize: Theme.bodySize
        font.family: App.digitsFont
    }
}
