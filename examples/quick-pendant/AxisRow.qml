// One axis: its name, its value and a hold-to-jog button for each direction.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row

    property string name
    property int axis
    property string value
    property bool stale
    property bool jogEnabled

    signal jogged(int direction)
    signal stopped

    spacing: 6

    Label {
        text: row.name
        font.pixelSize: 16
        Layout.preferredWidth: 36
    }
    HoldButton {
        objectName: row.objectName + "Minus"
        text: "−"
        enabled: row.jogEnabled
        onHoldStarted: row.jogged(-1)
        onHoldEnded: row.stopped()
    }
    Label {
        objectName: row.objectName + "Value"
        text: row.value
        color: row.stale ? "#909090" : "#000000"
        font.pixelSize: 18
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 120
    }
    HoldButton {
        objectName: row.objectName + "Plus"
        text: "+"
        enabled: row.jogEnabled
        onHoldStarted: row.jogged(1)
        onHoldEnded: row.stopped()
    }
}
