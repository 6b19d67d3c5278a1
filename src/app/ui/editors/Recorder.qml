import QtQuick
import QtQuick.Controls
import Vostrel.App

// The shortcut recorder: takes the focus when it appears and reports one chord, or undefined
// after Esc or a loss of focus, once through `finish`.
Item {
    id: recorder

    // Called once with the chord or undefined.
    property var finish: null

    implicitWidth: label.implicitWidth
    implicitHeight: 24


    KeyCapture {
        id: capture
        objectName: "capture"
        anchors.fill: parent
        Accessible.role: Accessible.EditableText
        Accessible.name: capture.text
        onFinished: (chord) => {
            if (typeof recorder.finish === "function")
                recorder.finish(chord)
        }
    }

    Label {
        id: label
        objectName: "recorderText"
        anchors.verticalCenter: parent.verticalCenter
        text: capture.text
        color: Theme.accent
    }
}
