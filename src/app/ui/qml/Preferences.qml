import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The grouped form of the pages "Gestures", "Application Profiles", "General" and "About".
// `confirmation` is the destructive command waiting for the user's word (App.None: none).
Flickable {
    id: form
    property int confirmation: App.None
    readonly property string page: App.window.page
    contentWidth: content.width + 44
    contentHeight: content.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: PageScrollBar {}
    ScrollBar.horizontal: PageScrollBar {}

    onPageChanged: confirmation = App.None

    ColumnLayout {
        id: content
        x: 22
        // The widest row of buttons; narrower, the page scrolls sideways.
        width: Math.max(Math.min(form.width - 44, 640), 400)
        spacing: 20

        Item { implicitHeight: 2 }

        // Gestures
        FormSection {
            objectName: "timingSection"
            visible: form.page === "Gestures"
            title: qsTr("Timing")
            SliderRow {
                objectName: "longPress"
                title: qsTr("Long press")
                value: App.duration
                from: App.durationFrom
                to: App.durationTo
                step: 0.01
                unit: "s"
                onMoved: v => App.setDuration(v)
            }
            SliderRow {
                objectName: "doubleClick"
                title: qsTr("Double click")
                value: App.interval
                from: App.intervalFrom
                to: App.intervalTo
                step: 0.01
                unit: "s"
                onMoved: v => App.setInterval(v)
            }
            SliderRow {
                objectName: "dragDistance"
                title: qsTr("Drag distance")
                value: App.distance
                from: App.distanceFrom
                to: App.distanceTo
                step: 1
                decimals: 0
                unit: "px"
                onMoved: v => App.setDistance(v)
            }
            Caption {
                Layout.fillWidth: true
                text: qsTr("Long press fires at the threshold. Click and hold fires on release after the same threshold. If both are set, long press wins. A second press inside the double-click interval replaces the first click. A drag fires on release once the pointer has moved the drag distance with the button held, unless a long press fired first.")
            }
        }

        // Application Profiles
        FormSection {
            objectName: "profileSection"
            visible: form.page === "Application Profiles"
            ProfileMenu {
                objectName: "formProfiles"
            }
            Caption {
                objectName: "profileNote"
                Layout.fillWidth: true
                text: App.window.editing === "*"
                    ? qsTr("Global mappings apply unless an application overrides them.")
                    : App.window.editing
            }
            RowLayout {
                spacing: 8
                PushButton {
                    objectName: "addApplication"
                    text: qsTr("Add Application…")
                    onClicked: App.settings.profile(false)
                }
                PushButton {
                    objectName: "duplicateTo"
                    text: qsTr("Duplicate To…")
                    onClicked: App.settings.profile(true)
                }
                PushButton {
                    objectName: "editMappings"
                    text: qsTr("Edit Mappings")
                    onClicked: App.window.page = "Button Mappings"
                }
            }
            RowLayout {
                spacing: 8
                PushButton {
                    objectName: "resetProfile"
                    text: qsTr("Reset Profile")
                    onClicked: form.confirmation = App.ResetProfile
                }
                DestructiveButton {
                    objectName: "deleteProfile"
                    text: qsTr("Delete Profile")
                    enabled: App.window.editing !== "*"
                    onClicked: form.confirmation = App.DeleteProfile
                }
            }
        }
        FormSection {
            objectName: "configurationSection"
            visible: form.page === "Application Profiles"
            title: qsTr("Configuration")
            RowLayout {
                spacing: 8
                PushButton {
                    objectName: "importJson"
                    text: qsTr("Import JSON…")
                    onClicked: form.confirmation = App.ImportConfiguration
                }
                PushButton {
                    objectName: "exportJson"
                    text: qsTr("Export JSON…")
                    onClicked: App.settings.transfer(false)
                }
            }
            Caption {
                Layout.fillWidth: true
                text: qsTr("Import only trusted files. Actions can open applications and files or send shortcuts.")
            }
        }

        // General
        FormSection {
            objectName: "switchesSection"
            visible: form.page === "General"
            SwitchRow {
                objectName: "launchAtLogin"
                text: qsTr("Launch at login")
                value: App.settings.launch
                onFlipped: on => App.settings.login(on)
            }
            SwitchRow {
                objectName: "showInDock"
                text: qsTr("Show in taskbar")
                value: App.dock
                onFlipped: on => App.setDock(on)
            }
            SwitchRow {
                objectName: "enableRemapping"
                text: qsTr("Enable remapping")
                value: App.enabled
                onFlipped: on => App.setEnabled(on)
            }
            Caption {
                Layout.fillWidth: true
                text: qsTr("Emergency pause · Hold Ctrl+Alt+Shift+Super and click. Primary click always works.")
            }
        }
        FormSection {
            objectName: "diagnosticsSection"
            visible: form.page === "General"
            title: qsTr("Diagnostics")
            Loader {
                objectName: "diagnosticsAccess"
                Layout.fillWidth: true
                active: form.page === "General"
                sourceComponent: Access {}
            }
            Label {
                objectName: "diagnosticsDevice"
                Layout.fillWidth: true
                text: App.desktop.device
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
            }
            RowLayout {
                objectName: "spacesRow"
                visible: App.detection.spaceDiagnostic !== ""
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: qsTr("Workspaces")
                    font.pixelSize: Theme.bodySize
                }
                Label {
                    objectName: "spacesValue"
                    Layout.fillWidth: true
                    text: App.detection.spaceDiagnostic
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font.pixelSize: Theme.bodySize
                }
            }
            SwitchRow {
                objectName: "detectButtons"
                text: qsTr("Detect buttons")
                value: App.detection.detecting
                onFlipped: on => App.detection.detecting = on
            }
            Label {
                objectName: "diagnosticsLine"
                Layout.fillWidth: true
                text: App.detection.diagnostic
                font.family: App.digitsFont
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
            }
            Caption {
                Layout.fillWidth: true
                text: qsTr("Detection pauses mappings. Keyboard-only buttons won’t appear. Mouse mappings apply across devices.")
            }
            PushButton {
                objectName: "identifyAgain"
                text: qsTr("Identify Thumb Buttons Again")
                onClicked: App.identifyAgain()
            }
        }
        DestructiveButton {
            objectName: "resetSettings"
            visible: form.page === "General"
            text: qsTr("Reset Settings…")
            onClicked: form.confirmation = App.ResetSettings
        }

        // About, for any other page
        FormSection {
            objectName: "aboutSection"
            visible: !["Gestures", "Application Profiles", "General"].includes(form.page)
            RowLayout {
                spacing: 16
                Image {
                    source: "image://vostrel/icon"
                    sourceSize: Qt.size(160, 160)
                    Layout.preferredWidth: 80
                    Layout.preferredHeight: 80
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 4
                    Label {
                        text: qsTr("Vostrel")
                        font.pixelSize: Theme.title2Size
                        font.bold: true
                    }
                    Caption {
                        text: qsTr("Version 1.0 · Build 1")
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Customize mouse buttons across this computer. Settings stay on this computer. Vostrel records shortcuts only when you ask it to.")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
            }
        }
        FormSection {
            objectName: "usingSection"
            visible: !["Gestures", "Application Profiles", "General"].includes(form.page)
            title: qsTr("Using Vostrel")
            Label {
                Layout.fillWidth: true
                text: qsTr("Choose Detect Buttons, then press a mouse button. Stop detection to try its action. Closing this window keeps Vostrel running in the system tray.")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("System shortcuts may differ by layout or application. Check the desktop’s settings → Keyboard → Shortcuts.")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
            }
        }

        Item { implicitHeight: 8 }
    }

    ConfirmationDialog {
        id: dialog
        host: form
        command: form.confirmation
        onDismissed: form.confirmation = App.None
    }
}
