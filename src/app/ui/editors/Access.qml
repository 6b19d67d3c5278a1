import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// The engine's access state and the commands that fix it.
ColumnLayout {
    id: access


    spacing: 8

    AccessModel { id: accessState; app: App }

    RowLayout {
        spacing: 6
        Glyph {
            objectName: "accessSymbol"
            // "checkmark.circle.fill" when ready, "lock" otherwise.
            name: accessState.ready ? "checkmark.circle.fill" : "lock"
            color: accessState.ready ? Theme.success : Theme.text
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
        }
        Label {
            objectName: "accessStatus"
            text: accessState.status
            font.pixelSize: Theme.bodySize
        }
    }
    Label {
        objectName: "accessHint"
        visible: text.length > 0
        text: accessState.hint
        font.pixelSize: Theme.calloutSize
        color: Theme.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    // Each command whole on its line, to be copied as it stands.
    Repeater {
        model: accessState.commands
        TextEdit {
            objectName: "accessCommand"
            required property string modelData
            text: modelData
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            font.family: "monospace"
            font.pixelSize: Theme.calloutSize
            color: Theme.text
            Layout.fillWidth: true
            Layout.leftMargin: 12
        }
    }
    Label {
        objectName: "profilesProblem"
        visible: text.length > 0
        text: accessState.profiles
        font.pixelSize: Theme.calloutSize
        color: Theme.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 8
        // The X11 back end has nothing to grant: no settings to open, no program to drag.
        PushButton {
            objectName: "checkAgain"
            text: qsTr("Check Again")
            onClicked: accessState.checkAgain()
        }
    }
}
