import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The profile chooser: "*" first, then the application profiles by key, shown by name, each
// with the application id it matches in its list.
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
        currentIndex: App.profiles.findIndex(profile => profile.key === App.window.editing)
        onActivated: index => App.window.editing = App.profiles[index].key
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            required property int index
            objectName: "profile:" + modelData.key
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: combo.highlightedIndex === index
            font: combo.font
            contentItem: RowLayout {
                spacing: 8
                Label {
                    text: entry.modelData.name
                    font: entry.font
                }
                Label {
                    objectName: "profileId"
                    Layout.fillWidth: true
                    visible: entry.modelData.key !== "*"
                    text: entry.modelData.key
                    color: Theme.secondary
                    font.pixelSize: Theme.captionSize
                    elide: Text.ElideMiddle
                    horizontalAlignment: Text.AlignRight
                }
            }
        }
    }
}
