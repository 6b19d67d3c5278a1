/*
 * Turns two short colour lists into complete palettes. Each public function fills a Colours by
 * position and passes it to make(), which spreads it over the roles of the active, inactive and
 * disabled groups. Nothing is kept between calls, so each call builds a new palette.
 */
#include "palettes.hpp"

#include <QColor>

namespace vostrel::screenshots {
namespace {

// The lists below fill these members by position, and all share one type: swapping two compiles
// and silently swaps the colours, so a change of order here must be made in both lists.
struct Colours {
    QColor window, text, base, alternate, button, highlight, highlightedText, light, mid, dark,
        placeholder, disabledText;
};

// Disabled differs from the other groups only in WindowText, Text and ButtonText, which take
// disabledText.
QPalette make(const Colours& c) {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, disabled ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternate);
        palette.setColor(group, QPalette::Text, disabled ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Highlight, c.highlight);
        palette.setColor(group, QPalette::HighlightedText, c.highlightedText);
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Midlight, c.light);
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Dark, c.dark);
        // The same in both palettes: black at alpha 90 of 255, about 35 percent.
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
        palette.setColor(group, QPalette::ToolTipBase, c.base);
        palette.setColor(group, QPalette::ToolTipText, c.text);
        palette.setColor(group, QPalette::PlaceholderText, c.placeholder);
        palette.setColor(group, QPalette::Link, c.highlight);
        palette.setColor(group, QPalette::BrightText, Qt::white);
    }
    return palette;
}

}  // namespace

QPalette lightPalette() {
    return make({QColor(0xec, 0xec, 0xec), QColor(0x1d, 0x1d, 0x1f), QColor(0xff, 0xff, 0xff),
                 QColor(0xf5, 0xf5, 0xf5), QColor(0xf6, 0xf6, 0xf6), QColor(0x1a, 0x73, 0xe8),
                 Qt::white, Qt::white, QColor(0xc4, 0xc4, 0xc7), QColor(0x9a, 0x9a, 0x9e),
                 QColor(0x8e, 0x8e, 0x93), QColor(0xa8, 0xa8, 0xad)});
}

// Light (0x4a) stays above the button colour (0x3a), and mid (0x2c) and dark (0x14) below it, so
// bevels keep their direction.
QPalette darkPalette() {
    return make({QColor(0x1e, 0x1e, 0x1f), QColor(0xf2, 0xf2, 0xf4), QColor(0x2a, 0x2a, 0x2c),
                 QColor(0x32, 0x32, 0x34), QColor(0x3a, 0x3a, 0x3c), QColor(0x3b, 0x8e, 0xf5),
                 Qt::white, QColor(0x4a, 0x4a, 0x4c), QColor(0x2c, 0x2c, 0x2e),
                 QColor(0x14, 0x14, 0x15), QColor(0x8e, 0x8e, 0x93), QColor(0x6e, 0x6e, 0x73)});
}

}  // namespace vostrel::screenshots
