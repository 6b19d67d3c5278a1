import QtQuick
import Vostrel.App
import QtQuick.Controls

// Secondary text: notes and explanations under controls.
Label {
    color: Theme.secondary
    wrapMode: Text.Wrap
    font.pixelSize: Theme.bodySize
}
