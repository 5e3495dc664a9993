// The controller's popups, one at a time, as a modal dialog the operator acknowledges.
import QtQuick
import QtQuick.Controls
import RobotProxy

Dialog {
    id: dialog

    required property RobotSession session
    readonly property alias popups: popupModel
    // The shown popup: the oldest open one.
    readonly property var current: popupModel.count > 0 ? popupModel.get(0) : ({})

    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 560
    title: current.title ?? ""
    visible: popupModel.count > 0

    PopupModel {
        id: popupModel
        objectName: "popupModel"
        session: dialog.session
    }

    contentItem: Label {
        objectName: "popupText"
        text: dialog.current.text ?? ""
        wrapMode: Text.Wrap
        font.pixelSize: 18
    }
    footer: DialogButtonBox {
        Button {
            objectName: "acknowledgeButton"
            implicitHeight: 56
            text: qsTr("Acknowledge")
            onClicked: popupModel.acknowledge(dialog.current.popupId)
        }
    }
}
