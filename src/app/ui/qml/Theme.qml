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

    // The WCAG contrast ratio of two colours, 1 to 21.
    function contrast(a, b) {
        const channel = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const first = luminance(a), second = luminance(b)
        return (Math.max(first, second) + 0.05) / (Math.min(first, second) + 0.05)
    }
    // `colour`, moved away from `background` (towards black on a light one, white on a dark
    // one) until the two reach `ratio`: a theme's accent stays recognisable and readable.
    function legible(colour, background, ratio) {
        const under = Qt.color(background)
        const towards = contrast(under, Qt.color("black")) > contrast(under, Qt.color("white")) ? 0 : 1
        let c = Qt.color(colour)
        for (let step = 0; step < 20 && contrast(c, under) < ratio; ++step)
            c = Qt.rgba(c.r + (towards - c.r) * 0.1, c.g + (towards - c.g) * 0.1,
                        c.b + (towards - c.b) * 0.1, 1)
        return c
    }

    readonly property color text: palette.windowText
    // Secondary text at 4.5:1 on the window, the groups and the panel (WCAG's text threshold).
    readonly property color secondary: dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.6)
    readonly property color window: dark ? "#1e1e1f" : "#ececec"
    readonly property color sidebar: dark ? "#28282a" : "#e2e2e5"
    readonly property color group: dark ? "#2a2a2c" : "#f7f7f7"
    readonly property color groupStroke: dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.09)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color bar: dark ? "#262628" : "#e6e6e8"
    readonly property color selection: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color accent: palette.highlight
    // The accent as text and symbols (links, the selected page's symbol, the picker's symbols):
    // readable on the darkest (light theme) or lightest (dark theme) background they meet, the
    // highlight of a lit entry or a selected page.
    readonly property color link: legible(accent, dark ? "#3c3c3e" : "#c6d3e6", 4.6)
    // The fill of a highlighted button, readable under its highlighted text.
    readonly property color accentFill: legible(accent, palette.highlightedText, 4.6)
    readonly property color destructiveBase: dark ? "#ff6961" : "#d70015"
    // Destructive text on a push button, whose face the style draws up to half as light again
    // as its colour.
    readonly property color destructive: legible(destructiveBase,
                                                 dark ? Qt.lighter(palette.button, 1.5)
                                                      : palette.button, 4.6)
    // The symbol of a state that is well: 3:1 on the window and the groups.
    readonly property color success: legible("#28a745", dark ? group : window, 3.2)
    // Placeholder text in fields, readable on their base.
    readonly property color placeholder: legible(palette.placeholderText, palette.base, 4.6)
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
