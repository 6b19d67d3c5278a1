import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vostrel.App

// The panel in which the user chooses what one interaction does. It builds an action and hands
// it (or undefined, to fall back to the global mapping) to `save`, then reports `done`.
Pane {
    id: picker

    // The action the row shows now, undefined when none. Read once, when the picker appears.
    property var current
    // An application profile is being edited: offer "Use global mapping".
    property bool inherit: false
    // Called with the chosen action, or undefined to remove the rule.
    property var save: null
    // What the picker edits, "Button 4 · Single click"; empty shows no line.
    property string subject: ""
    // The button of the edited row, which may not click itself; -1 when none.
    property int button: -1

    readonly property alias choices: choices

    // The picker is finished; its popover closes.
    signal done()

    function choose(action) {
        if (typeof save === "function")
            save(action)
        done()
    }

    implicitWidth: 316
    implicitHeight: 454
    padding: Theme.margin

    readonly property color secondary: Theme.secondary

    ActionPickerModel {
        id: choices
        inherit: picker.inherit
        button: picker.button
        onChosen: (action) => picker.choose(action)
    }
    Component.onCompleted: {
        choices.current = picker.current
        // Typing starts the search at once.
        searchField.forceActiveFocus()
        Qt.callLater(() => searchField.forceActiveFocus())
    }

    // The highlighted entry, shown again whenever the list's size changes (the picker opens on
    // the current action's entry before the popover has its final height).
    property Item revealed: null
    // Keeps a highlighted entry inside the visible part of the list.
    function reveal(item) {
        revealed = item
        const flick = scroll.contentItem
        const top = item.mapToItem(sections, 0, 0).y
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 4)
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height),
                                      top + item.height - flick.height + 4)
    }
    // The highlight of the keyboard, the same for every kind of entry.
    function lit(name) { return choices.highlighted === name && searchField.activeFocus }

    component Header: Label {
        font.pixelSize: Theme.headlineSize
        font.bold: true
        Layout.fillWidth: true
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)
    }
    component Note: Label {
        font.pixelSize: Theme.captionSize
        color: picker.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    component Choice: Button {
        font.pixelSize: Theme.bodySize
        Layout.fillWidth: true
        // The style's disabled colours are too close to the enabled ones on these palettes.
        opacity: enabled ? 1 : 0.45
    }

    // The program's own dialogs: applications by name and icon, files and folders in the same
    // style as import and export.
    function file(kind) {
        const chosen = kind === "Folder" ? FileChooser.folder()
                     : kind === "Application" ? FileChooser.application() : FileChooser.file()
        if (chosen.toString() !== "")
            choices.chooseFile(chosen, kind === "Folder")
    }

    contentItem: ColumnLayout {
        spacing: 10

        Label {
            objectName: "pickerSubject"
            visible: picker.subject.length > 0
            text: picker.subject
            font.pixelSize: Theme.headlineSize
            font.bold: true
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        TextField {
            id: searchField
            objectName: "search"
            Layout.fillWidth: true
            placeholderText: qsTr("Find an action")
            font.pixelSize: Theme.bodySize
            onTextChanged: choices.search = text
            // Up and Down walk the entries, Return chooses the highlighted one.
            Keys.onDownPressed: choices.moveHighlight(1)
            Keys.onUpPressed: choices.moveHighlight(-1)
            onAccepted: choices.chooseHighlighted()
        }

        Label {
            objectName: "noMatch"
            visible: choices.empty
            text: qsTr("No matching action")
            color: picker.secondary
            font.pixelSize: Theme.bodySize
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !choices.empty

        ScrollView {
            id: scroll
            objectName: "scroll"
            anchors.fill: parent
            onHeightChanged: if (picker.revealed) Qt.callLater(picker.reveal, picker.revealed)
            contentWidth: availableWidth
            clip: true
            // Drawn whenever the list does not fit: most of it lies below the fold.
            ScrollBar.vertical.policy: ScrollBar.vertical.size < 1.0 ? ScrollBar.AlwaysOn
                                                                    : ScrollBar.AlwaysOff

            ColumnLayout {
                id: sections
                width: scroll.availableWidth
                spacing: 7

                // 1: System Shortcuts.
                Header {
                    objectName: "systemHeader"
                    visible: choices.windows.length > 0
                    text: qsTr("System Shortcuts")
                }
                Repeater {
                    model: choices.windows
                    delegate: AbstractButton {
                        id: entry
                        required property var modelData
                        objectName: "window:" + modelData.id
                        Layout.fillWidth: true
                        implicitHeight: 24
                        hoverEnabled: true
                        Accessible.name: modelData.title
                        readonly property bool lit: picker.lit(modelData.id)
                        onLitChanged: if (lit) picker.reveal(entry)
                        background: Rectangle {
                            radius: 5
                            color: entry.down ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                                 : entry.hovered || entry.lit ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                 : "transparent"
                            border.color: entry.visualFocus || entry.lit ? Theme.accent : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Item {
                                Layout.preferredWidth: 20
                                Layout.fillHeight: true
                                Glyph {
                                    anchors.centerIn: parent
                                    width: 16; height: 16
                                    name: entry.modelData.symbol
                                    color: Theme.link
                                }
                            }
                            Label {
                                text: entry.modelData.title
                                font.pixelSize: Theme.bodySize
                            }
                            Item { Layout.fillWidth: true }
                            Glyph {
                                objectName: "checkmark"
                                visible: entry.modelData.checked
                                name: "checkmark"
                                color: Theme.text
                                Layout.preferredWidth: 13
                                Layout.preferredHeight: 13
                                Layout.rightMargin: 4
                            }
                        }
                        onClicked: choices.choosePreset(modelData.id)
                    }
                }
                Divider { visible: choices.windows.length > 0 }

                // 2: Switch Workspaces.
                Header {
                    objectName: "spacesHeader"
                    visible: choices.directions.length > 0
                    text: qsTr("Switch Workspaces")
                }
                RowLayout {
                    visible: choices.directions.length > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: choices.directions
                        delegate: Button {
                            id: direction
                            required property var modelData
                            objectName: "direction:" + modelData.name
                            highlighted: picker.lit(modelData.name)
                            onHighlightedChanged: if (highlighted) picker.reveal(direction)
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            font.pixelSize: Theme.captionSize
                            topPadding: 4
                            bottomPadding: 4
                            // "Previous Workspace" fits half the panel only with narrow edges.
                            leftPadding: 3
                            rightPadding: 3
                            text: modelData.title
                            contentItem: RowLayout {
                                spacing: 3
                                Item { Layout.fillWidth: true }
                                Glyph {
                                    name: direction.modelData.icon
                                    color: Theme.palette.buttonText
                                    Layout.preferredWidth: 11
                                    Layout.preferredHeight: 11
                                }
                                Label { text: direction.text; font: direction.font }
                                Item { Layout.fillWidth: true }
                            }
                            onClicked: choices.choosePreset(modelData.name)
                        }
                    }
                }
                Note {
                    visible: choices.directions.length > 0
                    text: qsTr("Move between adjacent workspaces.")
                }
                Divider { visible: choices.directions.length > 0 }

                // 3: Browser History.
                Header {
                    objectName: "browserHeader"
                    visible: choices.browser.length > 0
                    text: qsTr("Browser History")
                }
                RowLayout {
                    visible: choices.browser.length > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: choices.browser
                        delegate: Button {
                            id: history
                            required property string modelData
                            objectName: "browser:" + modelData
                            highlighted: picker.lit(modelData)
                            onHighlightedChanged: if (highlighted) picker.reveal(history)
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            font.pixelSize: Theme.bodySize
                            hoverEnabled: true
                            text: modelData
                            ToolTip.text: qsTr("Go %1 one page in applications with navigation history.").arg(modelData.toLowerCase())
                            ToolTip.visible: hovered
                            ToolTip.delay: 700
                            contentItem: RowLayout {
                                spacing: 5
                                Item { Layout.fillWidth: true }
                                Glyph {
                                    name: history.modelData === "Back" ? "arrow.left" : "arrow.right"
                                    color: Theme.palette.buttonText
                                    Layout.preferredWidth: 12
                                    Layout.preferredHeight: 12
                                }
                                Label { text: history.text; font: history.font }
                                Item { Layout.fillWidth: true }
                            }
                            onClicked: choices.choosePreset(modelData)
                        }
                    }
                }
                Divider { visible: choices.browser.length > 0 }

                // 4: fixed choices and key sequences, only without a search.
                ColumnLayout {
                    objectName: "fixed"
                    visible: choices.fixed
                    Layout.fillWidth: true
                    spacing: 7

                    Choice {
                        objectName: "useGlobal"
                        visible: choices.inherit
                        text: qsTr("Use global mapping")
                        onClicked: choices.useGlobal()
                    }
                    Choice {
                        objectName: "original"
                        text: qsTr("Original · no custom action")
                        onClicked: choices.chooseNative()
                    }
                    Choice {
                        objectName: "disable"
                        text: qsTr("Disable button")
                        onClicked: choices.chooseDisabled()
                    }
                    Divider {}
                    Header { text: qsTr("Shortcut or sequence") }
                    TextEdit {
                        objectName: "sequence"
                        visible: choices.count > 0
                        Layout.fillWidth: true
                        text: choices.sequence
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.text
                        selectionColor: Theme.accent
                        font.pixelSize: Theme.bodySize
                    }
                    RowLayout {
                        visible: choices.count > 0
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "clear"
                            text: qsTr("Clear")
                            font.pixelSize: Theme.bodySize
                            onClicked: choices.clear()
                        }
                        PushButton {
                            objectName: "saveKeys"
                            highlighted: true
                            text: qsTr("Save")
                            font.pixelSize: Theme.bodySize
                            onClicked: choices.saveKeys()
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Loader {
                        objectName: "recorderLoader"
                        active: choices.recording
                        visible: active
                        Layout.fillWidth: true
                        Layout.preferredHeight: 24
                        sourceComponent: Recorder {
                            objectName: "recorder"
                            finish: function(chord) { choices.recorded(chord) }
                        }
                    }
                    Choice {
                        objectName: "record"
                        visible: !choices.recording
                        enabled: choices.canAdd
                        text: choices.count === 0 ? qsTr("Record Shortcut") : qsTr("Add Shortcut")
                        onClicked: choices.recording = true
                    }
                    Choice {
                        id: addSystem
                        objectName: "addSystem"
                        visible: choices.canAdd
                        text: qsTr("Add System Shortcut to Sequence")
                        onClicked: systemMenu.open()
                        Menu {
                            id: systemMenu
                            objectName: "systemMenu"
                            y: addSystem.height
                            Repeater {
                                model: choices.systemShortcuts
                                delegate: MenuItem {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    onTriggered: choices.addSystemShortcut(index)
                                }
                            }
                        }
                    }
                    Divider {}
                }

                // The mouse's own actions: a click of another button, wheel notches.
                ColumnLayout {
                    objectName: "mouse"
                    visible: choices.mouse
                    Layout.fillWidth: true
                    spacing: 7

                    Header { text: qsTr("Click a button") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ComboBox {
                            objectName: "clickButton"
                            Layout.fillWidth: true
                            font.pixelSize: Theme.bodySize
                            model: choices.clickButtons
                            currentIndex: choices.clickButton
                            onActivated: (index) => choices.clickButton = index
                            Accessible.name: qsTr("Button to click")
                        }
                        Button {
                            objectName: "chooseClick"
                            text: qsTr("Click")
                            font.pixelSize: Theme.bodySize
                            enabled: choices.clickRefusal.length === 0
                            opacity: enabled ? 1 : 0.45
                            onClicked: choices.chooseClick()
                        }
                    }
                    Label {
                        objectName: "clickRefusal"
                        visible: choices.clickRefusal.length > 0
                        text: choices.clickRefusal
                        font.pixelSize: Theme.captionSize
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                    Header { text: qsTr("Scroll") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ComboBox {
                            objectName: "scrollDirection"
                            Layout.fillWidth: true
                            font.pixelSize: Theme.bodySize
                            model: choices.scrollDirections
                            currentIndex: choices.scrollDirection
                            onActivated: (index) => choices.scrollDirection = index
                            Accessible.name: qsTr("Scroll direction")
                        }
                        SpinBox {
                            objectName: "notches"
                            from: 1
                            to: choices.maxNotches
                            value: choices.notches
                            editable: true
                            font.pixelSize: Theme.bodySize
                            onValueModified: choices.notches = value
                            Accessible.name: qsTr("Notches")
                        }
                        Button {
                            objectName: "chooseScroll"
                            text: qsTr("Scroll")
                            font.pixelSize: Theme.bodySize
                            onClicked: choices.chooseScroll()
                        }
                    }
                    Divider {}
                }

                // 5: open panels.
                Repeater {
                    model: choices.openKinds
                    delegate: Choice {
                        required property string modelData
                        objectName: "open:" + modelData
                        text: qsTr("Open %1…").arg(modelData)
                        onClicked: picker.file(modelData)
                    }
                }

                // 6: web address.
                RowLayout {
                    objectName: "address"
                    visible: choices.address
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: urlField
                        objectName: "url"
                        Layout.fillWidth: true
                        placeholderText: qsTr("https://example.com")
                        font.pixelSize: Theme.bodySize
                        text: choices.url
                        onTextEdited: choices.url = text
                        onAccepted: if (choices.canSet) choices.chooseAddress()
                    }
                    Button {
                        objectName: "set"
                        text: qsTr("Set")
                        font.pixelSize: Theme.bodySize
                        enabled: choices.canSet
                        opacity: enabled ? 1 : 0.45
                        onClicked: choices.chooseAddress()
                    }
                }

                // 7: preset groups.
                Repeater {
                    model: choices.groups
                    delegate: ColumnLayout {
                        id: group
                        required property var modelData
                        objectName: "group:" + modelData.title
                        Layout.fillWidth: true
                        spacing: 7
                        Divider {}
                        Header { text: group.modelData.title }
                        Repeater {
                            model: group.modelData.items
                            delegate: LinkButton {
                                id: presetEntry
                                required property var modelData
                                objectName: "preset:" + modelData.name
                                lit: picker.lit(modelData.name)
                                onLitChanged: if (lit) picker.reveal(presetEntry)
                                Layout.fillWidth: true
                                text: modelData.title
                                font.pixelSize: Theme.bodySize
                                onClicked: choices.choosePreset(modelData.name)
                            }
                        }
                    }
                }
            }
        }

        // One wheel notch moves three lines, not a page: the list is short and dense.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                const flick = scroll.contentItem
                const step = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 54
                flick.contentY = Math.max(0, Math.min(Math.max(0, flick.contentHeight - flick.height),
                                                      flick.contentY - step))
                wheel.accepted = true
            }
        }
        }

        Note {
            objectName: "footnote"
            text: qsTr("Presets use US key positions and default shortcuts. Support varies by application, desktop settings and media device.")
        }
    }
}
