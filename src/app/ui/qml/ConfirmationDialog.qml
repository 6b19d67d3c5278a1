import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// Asks before a destructive command: titled with the command and "?", one destructive button
// named like the command, and Cancel. Every way of closing it reports `dismissed`.
Dialog {
    id: dialog
    property string name: ""
    signal dismissed()

    objectName: "confirmationDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: name + "?"
    width: 320
    visible: name !== ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "confirmCancel"
            text: "Cancel"
            onClicked: dialog.dismissed()
        }
        DestructiveButton {
            objectName: "confirmAction"
            text: dialog.name
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            onClicked: {
                const command = dialog.name;
                dialog.dismissed();
                App.confirm(command);
            }
        }
    }

    onClosed: if (name !== "") dismissed()
}
