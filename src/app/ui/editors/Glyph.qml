import QtQuick

// A small line symbol by name, drawn in one colour: the symbols the editors show beside texts.
Canvas {
    id: glyph
    property string name
    property color color: "black"

    implicitWidth: 14
    implicitHeight: 14
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        c.reset()
        const s = Math.min(width, height)
        c.save()
        c.translate((width - s) / 2, (height - s) / 2)
        c.scale(s / 14, s / 14)
        c.strokeStyle = color
        c.fillStyle = color
        c.lineWidth = 1.3
        c.lineCap = "round"
        c.lineJoin = "round"
        switch (name) {
        case "globe":
            c.beginPath(); c.arc(7, 7, 5.8, 0, Math.PI * 2); c.stroke()
            c.beginPath(); c.ellipse(4.4, 1.2, 5.2, 11.6); c.stroke()
            c.beginPath(); c.moveTo(1.2, 7); c.lineTo(12.8, 7); c.stroke()
            break
        case "chevron.up.chevron.down":
            c.beginPath(); c.moveTo(4, 5.5); c.lineTo(7, 2.5); c.lineTo(10, 5.5); c.stroke()
            c.beginPath(); c.moveTo(4, 8.5); c.lineTo(7, 11.5); c.lineTo(10, 8.5); c.stroke()
            break
        case "checkmark":
            c.lineWidth = 1.7
            c.beginPath(); c.moveTo(2.5, 7.5); c.lineTo(5.5, 10.5); c.lineTo(11.5, 3.5); c.stroke()
            break
        case "checkmark.circle.fill":
            c.beginPath(); c.arc(7, 7, 6.5, 0, Math.PI * 2); c.fill()
            c.strokeStyle = "white"; c.lineWidth = 1.6
            c.beginPath(); c.moveTo(4, 7.2); c.lineTo(6.2, 9.4); c.lineTo(10.2, 4.8); c.stroke()
            break
        case "lock":
            c.beginPath(); c.moveTo(4.5, 6.5); c.lineTo(4.5, 4.5); c.arc(7, 4.5, 2.5, Math.PI, 0); c.lineTo(9.5, 6.5); c.stroke()
            c.beginPath(); c.roundedRect(2.5, 6.5, 9, 6.5, 1.5, 1.5); c.stroke()
            break
        case "arrow.left":
            c.beginPath(); c.moveTo(12, 7); c.lineTo(2.5, 7); c.stroke()
            c.beginPath(); c.moveTo(6.5, 3); c.lineTo(2.5, 7); c.lineTo(6.5, 11); c.stroke()
            break
        case "arrow.right":
            c.beginPath(); c.moveTo(2, 7); c.lineTo(11.5, 7); c.stroke()
            c.beginPath(); c.moveTo(7.5, 3); c.lineTo(11.5, 7); c.lineTo(7.5, 11); c.stroke()
            break
        case "rectangle.3.group":
            c.beginPath(); c.roundedRect(1, 2, 5.5, 4.5, 1, 1); c.stroke()
            c.beginPath(); c.roundedRect(7.5, 2, 5.5, 4.5, 1, 1); c.stroke()
            c.beginPath(); c.roundedRect(3.5, 8, 7, 4.5, 1, 1); c.stroke()
            break
        case "macwindow.on.rectangle":
            c.beginPath(); c.roundedRect(4, 1.5, 9, 7, 1, 1); c.stroke()
            c.beginPath(); c.moveTo(4, 3.8); c.lineTo(13, 3.8); c.stroke()
            c.beginPath(); c.moveTo(2.5, 5); c.lineTo(1, 5); c.lineTo(1, 12.5); c.lineTo(10, 12.5); c.lineTo(10, 10); c.stroke()
            break
        case "desktopcomputer":
            c.beginPath(); c.roundedRect(1, 1.5, 12, 8.5, 1, 1); c.stroke()
            c.beginPath(); c.moveTo(7, 10); c.lineTo(7, 12.5); c.moveTo(4, 12.5); c.lineTo(10, 12.5); c.stroke()
            break
        case "square.stack":
            c.beginPath(); c.roundedRect(1.5, 5, 8.5, 8, 1, 1); c.stroke()
            c.beginPath(); c.moveTo(4, 3.2); c.lineTo(11, 3.2); c.lineTo(11.8, 3.2); c.lineTo(11.8, 10.5); c.stroke()
            c.beginPath(); c.moveTo(6.5, 1.2); c.lineTo(13.3, 1.2); c.lineTo(13.3, 8); c.stroke()
            break
        default:
            break
        }
        c.restore()
    }
}
