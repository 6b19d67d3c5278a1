import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The panel that drops down from the tray item: state at a glance and the everyday commands.
Pane {
    id: tray
    padding: 16
    width: 266
    background: Rectangle {
        color: Theme.panel
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.18)
    }

    function show(page) {
        App.show(page);
    }

    ColumnLayout {
        width: tray.availableWidth
        spacing: 11

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("Vostrel")
                font.pixelSize: Theme.headlineSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Toggle {
                id: remap
                objectName: "trayEnabled"
                Accessible.name: qsTr("Enable remapping")
                value: App.enabled
                onFlipped: on => App.setEnabled(on)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon {
                name: "computermouse"
                color: Theme.text
                implicitWidth: 16
                implicitHeight: 16
            }
            Label {
                objectName: "trayDevice"
                Layout.fillWidth: true
                text: App.desktop.device
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: Theme.bodySize
            }
        }

        Label {
            objectName: "trayStatus"
            Layout.fillWidth: true
            text: App.status
            color: Theme.secondary
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySize
        }

        Divider {}

        PushButton {
            objectName: "trayMappings"
            text: qsTr("Button Mappings…")
            onClicked: tray.show("Button Mappings")
        }

        PushButton {
            objectName: "trayDetect"
            text: App.detection.detecting ? qsTr("Stop Detecting") : qsTr("Detect Buttons…")
            enabled: App.engine.ready && App.setup
            onClicked: {
                App.detection.detecting = !App.detection.detecting;
                tray.show("Mouse");
            }
        }

        SwitchRow {
            objectName: "trayLaunch"
            text: qsTr("Launch at login")
            value: App.settings.launch
            onFlipped: on => App.settings.login(on)
        }

        Divider {}

        RowLayout {
            Layout.fillWidth: true
            PushButton {
                objectName: "traySettings"
                text: qsTr("Settings…")
                onClicked: tray.show("Mouse")
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "trayQuit"
                text: qsTr("Quit Vostrel")
                onClicked: App.quit()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+,"
        onActivated: tray.show("Mouse")
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: App.quit()
    }
}
