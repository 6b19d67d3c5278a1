import QtQuick
import Vostrel.App
import QtQuick.Controls
import QtQuick.Layouts

// The six pages with their symbols; the selection is App.window.page. "Remapping" sits at the foot.
Rectangle {
    id: sidebar
    property var pages: []
    property var symbols: []
    color: Theme.sidebar

    // On a short screen the pages and the switch below them scroll.
    Flickable {
        id: scroller
        objectName: "sidebarScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: PageScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            height: scroller.contentHeight
            spacing: 0

            ListView {
                id: list
                objectName: "sidebarList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: contentHeight + topMargin + bottomMargin
                Layout.preferredHeight: Layout.minimumHeight
                topMargin: 12
                leftMargin: 10
                rightMargin: 10
                spacing: 2
                clip: true
                interactive: false
                model: sidebar.pages
                currentIndex: sidebar.pages.indexOf(App.window.page)
                keyNavigationEnabled: false
                focus: true

                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string modelData
                    objectName: "page:" + modelData
                    width: ListView.view.width - 20
                    height: 30
                    highlighted: ListView.isCurrentItem
                    Accessible.name: modelData
                    onClicked: App.window.page = modelData
                    background: Rectangle {
                        radius: 6
                        color: row.highlighted ? Theme.selection : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        SymbolIcon {
                            name: sidebar.symbols[row.index]
                            color: row.highlighted ? Theme.link : Theme.text
                            implicitWidth: 16
                            implicitHeight: 16
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData
                            font.pixelSize: Theme.bodySize
                            elide: Text.ElideRight
                        }
                    }
                }
                Keys.onUpPressed: if (currentIndex > 0) App.window.page = sidebar.pages[currentIndex - 1]
                Keys.onDownPressed: if (currentIndex < count - 1) App.window.page = sidebar.pages[currentIndex + 1]
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.margin
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Remapping")
                    font.pixelSize: Theme.calloutSize
                }
                Toggle {
                    id: remap
                    objectName: "sidebarEnabled"
                    Accessible.name: qsTr("Remapping")
                    value: App.enabled
                    small: true
                    onFlipped: on => App.setEnabled(on)
                }
            }
        }
    }
}
