// A labelled indicator: a coloured rounded box with the value's name.
import QtQuick
import QtQuick.Controls

Rectangle {
    id: lamp

    property string label
    property string value
    property color lampColour: "#b0b0b0"
    property bool dimmed: false

    implicitWidth: 180
    implicitHeight: 64
    radius: 8
    color: dimmed ? "#d8d8d8" : lampColour
    border.color: "#606060"

    Column {
        anchors.centerIn: parent
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: lamp.label
            font.pixelSize: 13
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: lamp.value
            font.pixelSize: 18
            font.bold: true
        }
    }
}
