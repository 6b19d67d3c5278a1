import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// Asks before a destructive command: titled with the command and "?", one destructive button
// named like the command, and Cancel. Every way of closing it reports `dismissed`.
SheetDialog {
    id: dialog
    property string name: ""
    signal dismissed()

    objectName: "confirmationDialog"
    title: name + "?"
    visible: name !== ""
    closePolicy: Popup.CloseOnEscape
    defaultButton: confirmButton

    buttons: [
        PushButton {
            objectName: "confirmCancel"
            text: qsTr("Cancel")
            onClicked: dialog.dismissed()
        },
        DestructiveButton {
            id: confirmButton
            objectName: "confirmAction"
            highlighted: true
            text: dialog.name
            onClicked: {
                const command = dialog.name;
                dialog.dismissed();
                App.confirm(command);
            }
        }
    ]

    onClosed: if (name !== "") dismissed()
}
