// A button that acts while it is held: holdStarted() when pressed, holdEnded() when released or when the press is
// taken away (a finger sliding off, a dialog opening).
import QtQuick
import QtQuick.Controls

Button {
    id: button

    signal holdStarted
    signal holdEnded

    implicitWidth: 72
    implicitHeight: 46
    font.pixelSize: 20
    autoRepeat: false
    onPressed: button.holdStarted()
    onReleased: button.holdEnded()
    onCanceled: button.holdEnded()
}
