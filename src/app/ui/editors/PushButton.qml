import QtQuick
import QtQuick.Controls

// A regular push button with room around its title.
Button {
    leftPadding: 12
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
}
