import QtQuick
import Vostrel.App
import QtQuick.Controls

// The settings window. Closing it only hides it: the program keeps running in the tray.
ThemedWindow {
    id: window
    title: "Vostrel"
    width: 860
    height: 580
    minimumWidth: 800
    minimumHeight: 520
    color: Theme.window

    SettingsPanel {
        id: panel
        anchors.fill: parent
    }

    onVisibleChanged: {
        App.setShowing(visible);
        if (!visible)
            App.controller.detecting = false;
    }
    // Detection never outlives the window, even if the hide does not come through.
    onClosing: App.controller.detecting = false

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
