import QtQuick
import QtQuick.Controls
import Vostrel.App

// A top-level window whose controls follow the application palette, also when it changes
// while the program runs (the controls read it only once by themselves).
ApplicationWindow {
    // One font throughout: a platform theme (qt6ct) gives some controls, the combo boxes, a
    // font of their own otherwise.
    font.family: Qt.application.font.family
    palette {
        window: Theme.palette.window
        windowText: Theme.palette.windowText
        base: Theme.palette.base
        alternateBase: Theme.palette.alternateBase
        text: Theme.palette.text
        button: Theme.palette.button
        buttonText: Theme.palette.buttonText
        highlight: Theme.palette.highlight
        highlightedText: Theme.palette.highlightedText
        light: Theme.palette.light
        midlight: Theme.palette.midlight
        mid: Theme.palette.mid
        dark: Theme.palette.dark
        shadow: Theme.palette.shadow
        placeholderText: Theme.placeholder
        toolTipBase: Theme.palette.base
        toolTipText: Theme.palette.text
        link: Theme.palette.highlight
    }
    palette.disabled.windowText: Theme.disabledPalette.windowText
    palette.disabled.text: Theme.disabledPalette.text
    palette.disabled.buttonText: Theme.disabledPalette.buttonText
    palette.disabled.button: Theme.disabledPalette.button
    palette.disabled.base: Theme.disabledPalette.base
}
