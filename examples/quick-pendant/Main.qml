// The pendant's window: one session, opened on start, shown by PendantView.
import QtQuick
import QtQuick.Controls
import RobotProxy

ApplicationWindow {
    id: window

    required property string host
    required property int port
    required property string user
    required property string password
    required property int robot
    required property string programFile

    width: 1280
    height: 800
    visible: true
    title: qsTr("Quick pendant")

    RobotSession {
        id: session
        objectName: "session"
    }
    PendantView {
        id: pendant
        anchors.fill: parent
        session: session
    }
    Component.onCompleted: {
        if (programFile !== "") {
            pendant.loadProgram(programFile);
        }
        session.open(host, port, user, password, robot);
    }
    onClosing: session.close()
}
