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
    // user's windows. The limits follow the panel, not the window's size: Qt 6.8 resizes a
    // window into new limits, which fed back into limits bound to its size (a binding loop
    // that left the panel 32 pixels high).
    minimumWidth: tray.width
    maximumWidth: tray.width
    minimumHeight: tray.implicitHeight
    maximumHeight: tray.implicitHeight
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
