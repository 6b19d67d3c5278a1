import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// The window-wide alert for App.window.message; any way of dismissing it empties the message.
SheetDialog {
    id: alert
    objectName: "messageAlert"
    title: qsTr("Vostrel")
    visible: App.window.message !== ""
    closePolicy: Popup.CloseOnEscape
    defaultButton: okButton

    Label {
        objectName: "messageText"
        Layout.fillWidth: true
        text: App.window.message
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
    }

    buttons: [
        PushButton {
            id: okButton
            objectName: "messageOk"
            text: qsTr("OK")
            Layout.preferredWidth: 72
            highlighted: true
            onClicked: App.window.message = ""
        }
    ]

    onClosed: if (App.window.message !== "") App.window.message = ""
}
