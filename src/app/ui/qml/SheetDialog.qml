import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// The look of the program's alerts: a rounded card centred on the window, the title in bold,
// the buttons at the bottom right, the window dimmed behind it.
Dialog {
    id: sheet
    // Where to centre: the window of this item (the dialog itself may be declared deep inside).
    property Item host: null
    default property alias body: column.data
    property alias buttons: buttonRow.data
    // The button Return presses when no other button has the focus.
    property Item defaultButton: null

    // Return presses the focused button, else the default one.
    function pressDefault() {
        const focused = contentItem.Window.activeFocusItem;
        for (let i = 0; i < buttonRow.children.length; ++i) {
            if (buttonRow.children[i] === focused && focused.enabled) {
                focused.clicked();
                return;
            }
        }
        if (defaultButton && defaultButton.enabled && defaultButton.visible)
            defaultButton.clicked();
    }
    focus: true
    // The focus starts on the default button, so its ring shows what Return does.
    onOpened: {
        if (defaultButton && defaultButton.enabled && defaultButton.visible)
            defaultButton.forceActiveFocus(Qt.TabFocusReason)
        else
            contentItem.forceActiveFocus()
    }

    parent: host && host.Window.window ? host.Window.window.contentItem : host
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 360
    modal: true
    padding: 20
    topPadding: 18
    bottomPadding: 16

    background: Rectangle {
        radius: 12
        color: Theme.panel
        border.color: Theme.groupStroke
        border.width: 1
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.22)
    }

    header: Item {}
    contentItem: ColumnLayout {
        spacing: 14
        focus: true
        Keys.onReturnPressed: sheet.pressDefault()
        Keys.onEnterPressed: sheet.pressDefault()
        Label {
            Layout.fillWidth: true
            text: sheet.title
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: column
            visible: children.length > 0
            Layout.fillWidth: true
            spacing: 8
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Item { Layout.fillWidth: true }
            RowLayout {
                id: buttonRow
                spacing: 8
            }
        }
    }
    footer: Item {}
}
