import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The profile chooser: "*" first, then the application profiles by key, shown by name.
RowLayout {
    id: menu
    spacing: 8
    Layout.maximumWidth: 300

    Label {
        text: qsTr("Profile")
        font.pixelSize: Theme.bodySize
    }
    ComboBox {
        id: combo
        objectName: menu.objectName + "Combo"
        Layout.fillWidth: true
        Layout.maximumWidth: 300 - 60
        Layout.preferredWidth: 220
        Accessible.name: qsTr("Profile")
        model: App.profiles
        textRole: "name"
        valueRole: "key"
        currentIndex: App.profiles.findIndex(profile => profile.key === App.controller.editing)
        onActivated: index => App.controller.editing = App.profiles[index].key
    }
}
