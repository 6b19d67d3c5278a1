import QtQuick
import Vostrel.App
import QtQuick.Controls

Button {
    id: button
    palette.buttonText: Theme.destructive
}
