import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// The first-run walkthrough: introduction, permission, the thumb buttons, first shortcuts.
// Centred in the window; where the window is smaller, it scrolls.
Flickable {
    id: welcome
    contentWidth: Math.max(width, layout.implicitWidth + 64)
    contentHeight: Math.max(height, layout.implicitHeight + 64)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: PageScrollBar {}
    ScrollBar.horizontal: PageScrollBar {}

    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64

    WalkthroughModel { id: walk; app: App }

    // The step's highlighted main command: it has the focus when the step opens, and Return
    // presses it wherever the focus is in the step.
    readonly property Item mainCommand: [getStarted, continuePermission, continueFinding,
                                         finishSetup][walk.step] ?? null
    function focusMain() {
        if (mainCommand && mainCommand.enabled && welcome.visible)
            mainCommand.forceActiveFocus(Qt.TabFocusReason)
    }
    function pressMain() {
        if (mainCommand && mainCommand.enabled && mainCommand.visible)
            mainCommand.clicked()
    }
    onMainCommandChanged: Qt.callLater(focusMain)
    onVisibleChanged: Qt.callLater(focusMain)
    Component.onCompleted: Qt.callLater(focusMain)
    // Continue comes on once access is granted: the focus goes there then.
    readonly property bool mainEnabled: mainCommand ? mainCommand.enabled : false
    onMainEnabledChanged: Qt.callLater(focusMain)
    focus: true
    Keys.onReturnPressed: pressMain()
    Keys.onEnterPressed: pressMain()
    readonly property color secondary: Theme.secondary

    component Body: Label {
        font.pixelSize: Theme.bodySize
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    component Secondary: Body { color: welcome.secondary }

    RowLayout {
        id: layout
        anchors.centerIn: parent
        spacing: 54

        Mouse {
            objectName: "welcomeMouse"
            // Finding the thumb buttons: the rear one is the lower key, the front the upper.
            asked: walk.asking === 0 ? KeyFace.LowerSide
                 : walk.asking === 1 ? KeyFace.UpperSide : -1
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 228
            Layout.preferredHeight: 350
        }

        ColumnLayout {
            Layout.preferredWidth: 425
            Layout.maximumWidth: 425
            Layout.alignment: Qt.AlignVCenter
            spacing: 18

            Label {
                objectName: "stepTitle"
                text: walk.title
                font.pixelSize: Theme.titleSize
                font.bold: true
            }

            // Step 0: introduction.
            ColumnLayout {
                objectName: "step0"
                visible: walk.step === 0
                spacing: 18
                Layout.fillWidth: true
                Body { text: qsTr("Make your mouse feel at home on this computer. Give each thumb button a shortcut, then customize it for the applications you use.") }
                Secondary { text: qsTr("Your settings stay on this computer. Primary click is always protected.") }
                PushButton {
                    id: getStarted
                    objectName: "getStarted"
                    highlighted: true
                    text: qsTr("Get Started")
                    onClicked: walk.getStarted()
                }
            }

            // Step 1: permission.
            ColumnLayout {
                objectName: "step1"
                visible: walk.step === 1
                spacing: 18
                Layout.fillWidth: true
                Body { text: qsTr("Vostrel Mouse needs input access to intercept mapped clicks and send shortcuts. It doesn’t monitor your typing.") }
                // How the engine gets its access in this session: nothing to grant on X11, the
                // input broker on Wayland.
                AccessModel { id: sessionAccess; app: App }
                Secondary { objectName: "accessAbout"; text: sessionAccess.about }
                Access {
                    Layout.fillWidth: true
                }
                PushButton {
                    id: continuePermission
                    objectName: "continuePermission"
                    highlighted: true
                    text: qsTr("Continue")
                    enabled: walk.ready
                    onClicked: walk.continuePermission()
                }
            }

            // Step 2: finding the thumb buttons.
            ColumnLayout {
                objectName: "step2"
                visible: walk.step === 2
                spacing: 18
                Layout.fillWidth: true
                Body { text: qsTr("Press the rear thumb button, then the front one. Each press identifies a button number.") }
                Secondary { objectName: "diagnostic"; text: walk.diagnostic }
                GridLayout {
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 6
                    Label { text: qsTr("Rear"); font.pixelSize: Theme.bodySize }
                    Label { objectName: "rear"; text: walk.rear; font.pixelSize: Theme.bodySize; color: welcome.secondary }
                    Label { text: qsTr("Front"); font.pixelSize: Theme.bodySize }
                    Label { objectName: "front"; text: walk.front; font.pixelSize: Theme.bodySize; color: welcome.secondary }
                }
                RowLayout {
                    spacing: 8
                    PushButton { objectName: "tryAgain"; text: qsTr("Try Again"); onClicked: walk.tryAgain() }
                    PushButton { objectName: "useFourAndFive"; text: qsTr("Use 4 and 5"); onClicked: walk.useFourAndFive() }
                    PushButton {
                        id: continueFinding
                        objectName: "continueFinding"
                        highlighted: true
                        text: qsTr("Continue")
                        enabled: walk.found
                        onClicked: walk.continueFinding()
                    }
                }
            }

            // Step 3: shortcuts for the side buttons.
            ColumnLayout {
                objectName: "step3"
                visible: walk.step === 3
                spacing: 12
                Layout.fillWidth: true
                Repeater {
                    model: walk.step === 3 ? walk.sides : []
                    delegate: ColumnLayout {
                        required property int modelData
                        spacing: 4
                        Layout.fillWidth: true
                        Label {
                            text: Names.label(modelData)
                            font.pixelSize: Theme.headlineSize
                            font.bold: true
                        }
                        Mapping {
                            objectName: "mapping:" + modelData
                            button: modelData
                            trigger: "Single click"
                            Layout.fillWidth: true
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    PushButton { objectName: "useBackAndForward"; text: qsTr("Use Back and Forward"); onClicked: walk.useBackAndForward() }
                    PushButton {
                        id: finishSetup
                        objectName: "finishSetup"
                        highlighted: true
                        text: qsTr("Finish Setup")
                        onClicked: walk.finishSetup()
                    }
                }
            }

            LinkButton {
                objectName: "back"
                visible: walk.step >= 1
                text: qsTr("Back")
                font.pixelSize: Theme.bodySize
                onClicked: walk.back()
            }
        }
    }
}
