import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The detail column: page title, access view while the engine is not ready, detection banner,
// then the profile bar and a mapping page, or the preference form.
ColumnLayout {
    id: detail
    spacing: 0
    readonly property string page: App.window.page
    readonly property bool mapping: page === "Mouse" || page === "Button Mappings"

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 44
        color: Theme.window
        Label {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 22
            text: detail.page
            font.pixelSize: 15
            font.bold: true
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    Rectangle {
        objectName: "accessBar"
        Layout.fillWidth: true
        visible: !App.engine.ready
        implicitHeight: access.implicitHeight + 2 * Theme.margin
        color: Theme.bar
        Loader {
            id: access
            objectName: "accessView"
            anchors.fill: parent
            anchors.margins: Theme.margin
            // Lined up with the page title and the profile bar.
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            active: !App.engine.ready
            sourceComponent: Access {}
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    Rectangle {
        objectName: "detectionBanner"
        Layout.fillWidth: true
        visible: App.detection.detecting && detail.mapping
        implicitHeight: banner.implicitHeight + 2 * 10
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.18 : 0.1)
        RowLayout {
            id: banner
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            Label {
                Layout.fillWidth: true
                text: App.detection.diagnostic
                font.pixelSize: Theme.bodySize
                elide: Text.ElideRight
            }
            PushButton {
                objectName: "bannerStop"
                text: qsTr("Stop Detecting")
                onClicked: App.detection.detecting = false
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    RowLayout {
        objectName: "profileBar"
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.topMargin: 14
        Layout.bottomMargin: 14
        visible: detail.mapping
        ProfileMenu {
            objectName: "barProfiles"
        }
        Item { Layout.fillWidth: true }
        PushButton {
            objectName: "barDetect"
            text: App.detection.detecting ? qsTr("Stop Detecting") : qsTr("Detect Buttons")
            enabled: App.engine.ready
            onClicked: App.detection.detecting = !App.detection.detecting
        }
    }
    Divider {
        visible: detail.mapping
    }

    Loader {
        objectName: "pageBody"
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: detail.page === "Mouse" ? mousePage
            : detail.page === "Button Mappings" ? allMappings : preferences
    }

    Component { id: mousePage; MousePanel {} }
    Component { id: allMappings; AllMappings {} }
    // The form stays across its four pages; its onPageChanged clears a waiting confirmation.
    Component { id: preferences; Preferences { objectName: "preferences" } }
}
