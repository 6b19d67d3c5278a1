import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The settings window. Closing it only hides it: the program keeps running in the tray.
ThemedWindow {
    id: window
    title: qsTr("Vostrel")
    width: 860
    height: 580
    // Small enough for a screen of 441 points at scale 2, where every page scrolls.
    minimumWidth: 760
    minimumHeight: 400
    color: Theme.window

    SettingsPanel {
        id: panel
        anchors.fill: parent
    }

    // Without a tray item the window is the only way to reach Vostrel: it says what closing
    // does and offers the quit command the tray panel would.
    footer: Rectangle {
        objectName: "noTrayBar"
        visible: !App.trayShown
        implicitHeight: visible ? noTray.implicitHeight + 16 : 0
        color: Theme.bar
        Rectangle { width: parent.width; height: 1; color: Theme.separator }
        RowLayout {
            id: noTray
            anchors.fill: parent
            anchors.leftMargin: Theme.margin
            anchors.rightMargin: Theme.margin
            spacing: 8
            Label {
                objectName: "noTrayText"
                Layout.fillWidth: true
                text: App.noTrayText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.calloutSize
                color: Theme.secondary
            }
            PushButton {
                objectName: "windowQuit"
                text: qsTranslate("SettingsWindow", "Quit Vostrel")
                onClicked: App.quit()
            }
        }
    }

    onVisibleChanged: {
        App.window.setShowing(visible);
        if (!visible)
            App.detection.detecting = false;
    }
    // Detection never outlives the window, even if the hide does not come through.
    onClosing: App.detection.detecting = false

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.WindowShortcut
        onActivated: App.quit()
    }
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }
}
