import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The window content: the walkthrough until setup is complete, then sidebar and detail.
Item {
    id: panel
    implicitWidth: 860
    implicitHeight: 580

    readonly property var pages: ["Mouse", "Button Mappings", "Gestures", "Application Profiles",
        "General", "About"]
    readonly property var symbols: ["computermouse", "rectangle.and.hand.point.up.left",
        "hand.draw", "square.stack.3d.up", "gearshape", "info.circle"]

    // Built only while the walkthrough is shown.
    Loader {
        id: welcome
        objectName: "welcome"
        anchors.fill: parent
        active: !App.setup
        visible: !App.setup
        sourceComponent: Welcome {}
    }

    RowLayout {
        objectName: "settingsLayout"
        anchors.fill: parent
        visible: App.setup
        spacing: 0

        Sidebar {
            Layout.fillHeight: true
            Layout.minimumWidth: 180
            Layout.preferredWidth: 194
            Layout.maximumWidth: 230
            pages: panel.pages
            symbols: panel.symbols
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.separator
        }
        Detail {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    MessageAlert {
        id: alert
        host: panel
    }
}
