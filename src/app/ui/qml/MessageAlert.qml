import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The window-wide alert for Controller.message; any way of dismissing it empties the message.
Dialog {
    id: alert
    objectName: "messageAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "Vostrel"
    width: Math.min(380, parent ? parent.width - 40 : 380)
    visible: App.controller.message !== ""
    closePolicy: Popup.CloseOnEscape

    Label {
        objectName: "messageText"
        width: alert.availableWidth
        text: App.controller.message
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "messageOk"
            text: "OK"
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            Layout.preferredWidth: 72
            onClicked: App.controller.message = ""
        }
    }

    onClosed: if (App.controller.message !== "") App.controller.message = ""
}
