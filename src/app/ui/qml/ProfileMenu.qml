import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The profile chooser: "*" first, then the application profiles by key, shown by name.
RowLayout {
    id: menu
    property alias combo: combo
    spacing: 8
    Layout.maximumWidth: 300

    Label {
        text: "Profile"
        font.pixelSize: Theme.bodySize
    }
    ComboBox {
        id: combo
        objectName: "profileMenu"
        Layout.fillWidth: true
        Layout.maximumWidth: 300 - 60
        Layout.preferredWidth: 220
        Accessible.name: "Profile"
        model: App.profiles
        textRole: "name"
        valueRole: "key"
        currentIndex: indexOfValue(App.controller.editing)
        onActivated: App.controller.editing = currentValue
        // The model changes under an unchanged editing key: find it again.
        onModelChanged: currentIndex = Qt.binding(() => indexOfValue(App.controller.editing))
    }
}
