// The pendant's page at 1280 × 800: the connection bar on top; modes, power and speed on the left;
// joints and TCP with their jog buttons in the middle; the program and the messages on the right.
// Popups open as modal dialogs over it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import RobotProxy

Pane {
    id: view

    required property RobotSession session
    property alias programText: program.programText
    // Commands need a session that is Ready with current values.
    readonly property bool live: session.state === RobotSession.Ready && !session.stale

    // Loads a program file into the program panel.
    function loadProgram(url: url) {
        program.load(url);
    }

    implicitWidth: 1280
    implicitHeight: 800
    padding: 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ConnectionBar {
            Layout.fillWidth: true
            session: view.session
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            spacing: 14

            ColumnLayout {
                Layout.preferredWidth: 380
                Layout.maximumWidth: 380
                Layout.fillHeight: true
                spacing: 12
                StatusPanel {
                    Layout.fillWidth: true
                    session: view.session
                }
                ControlPanel {
                    Layout.fillWidth: true
                    session: view.session
                    live: view.live
                }
                Item {
                    Layout.fillHeight: true
                }
            }
            MotionPanel {
                Layout.preferredWidth: 330
                Layout.fillHeight: true
                session: view.session
                live: view.live
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8
                ProgramPanel {
                    id: program
                    objectName: "programPanel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 3
                    session: view.session
                    live: view.live
                }
                MessagePanel {
                    objectName: "messagePanel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 2
                    session: view.session
                }
            }
        }
    }
    PopupDialog {
        objectName: "popupDialog"
        session: view.session
    }
}
