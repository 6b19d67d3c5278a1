pragma Singleton
import QtQuick

// Colours and metrics shared by every view and editor; follows the application palette, light
// or dark.
QtObject {
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette disabledPalette: SystemPalette {
        colorGroup: SystemPalette.Disabled
    }
    readonly property bool dark: palette.window.hslLightness < 0.5

    readonly property color text: palette.windowText
    readonly property color secondary: dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.5)
    readonly property color window: dark ? "#1e1e1f" : "#ececec"
    readonly property color sidebar: dark ? "#28282a" : "#e2e2e5"
    readonly property color group: dark ? "#2a2a2c" : "#f7f7f7"
    readonly property color groupStroke: dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.09)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color bar: dark ? "#262628" : "#e6e6e8"
    readonly property color selection: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color accent: palette.highlight
    readonly property color destructive: dark ? "#ff6961" : "#d70015"
    readonly property color panel: dark ? "#2c2c2e" : "#f4f4f5"

    readonly property int margin: 16
    readonly property int bodySize: 13
    readonly property int captionSize: 11
    readonly property int caption2Size: 10
    readonly property int calloutSize: 12
    readonly property int headlineSize: 13
    readonly property int title2Size: 20
    readonly property int titleSize: 22
}
