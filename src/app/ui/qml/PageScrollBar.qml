import QtQuick
import QtQuick.Controls

// A scroll bar drawn whenever the content does not fit, not only while it moves, so that what
// lies beyond the view is seen to be there.
ScrollBar {
    policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
