import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// Asks before a destructive command: titled with the command's name and "?", one destructive
// button named like the command, and Cancel. What is done follows `command`, never a text.
// Every way of closing it reports `dismissed`.
SheetDialog {
    id: dialog
    property int command: App.None
    readonly property string name: App.commandName(command)
    signal dismissed()

    objectName: "confirmationDialog"
    title: name + "?"
    visible: command !== App.None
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
                const command = dialog.command;
                dialog.dismissed();
                App.confirm(command);
            }
        }
    ]

    onClosed: if (command !== App.None) dismissed()
}
