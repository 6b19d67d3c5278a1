import QtQuick
import Vostrel.App

// The tray panel as a frameless window placed beside the tray item; it hides when it loses focus.
ThemedWindow {
    id: window
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    // Opaque: without a compositing window manager a transparent corner shows black.
    color: Theme.panel
    width: tray.width
    height: tray.implicitHeight
    // Fixed in size, so that a tiling desktop (sway) floats it instead of tiling it beside the
    // user's windows.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    title: qsTr("Vostrel")

    Tray {
        id: tray
    }

    onActiveChanged: if (!active && visible) window.hide()

    Shortcut {
        sequence: "Escape"
        onActivated: window.hide()
    }

    Connections {
        target: App
        function onShowRequested() { window.hide(); }
    }
}
