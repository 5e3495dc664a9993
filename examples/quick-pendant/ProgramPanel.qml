// The program: open a file, start, pause / resume and stop it; its lines with the running one
// highlighted, and a script error shown at its line.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import RobotProxy

ColumnLayout {
    id: panel

    required property RobotSession session
    required property bool live
    property string programText
    property string fileName
    property int errorLine: 0
    property string errorText
    // The running line while a program runs or is paused, 0 otherwise.
    readonly property int runningLine: session.runtimeState === RobotSession.RuntimeState.Stopped ? 0
                                       : Math.max(session.programLine, 0)
    readonly property bool paused: session.runtimeState === RobotSession.RuntimeState.Paused

    // Reads a program file (file: URL); the application allows reading local files.
    function load(url: url) {
        const request = new XMLHttpRequest(); // qmllint disable unqualified
        request.open("GET", url, false);
        request.send();
        if (request.status === 200 || request.status === 0) {
            programText = request.responseText;
            fileName = String(url).replace(/^.*\//, "");
            errorLine = 0;
            errorText = "";
        } else {
            errorLine = 0;
            errorText = qsTr("cannot read %1").arg(String(url));
        }
    }

    spacing: 6

    Connections {
        target: panel.session
        function onScriptError(line: int, text: string) {
            panel.errorLine = line;
            panel.errorText = line > 0 ? qsTr("line %1: %2").arg(line).arg(text) : text;
        }
    }
    FileDialog {
        id: fileDialog
        title: qsTr("Open a program")
        nameFilters: [qsTr("Programs (*.lua *.script *.txt)"), qsTr("All files (*)")]
        onAccepted: panel.load(selectedFile)
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            text: panel.fileName === "" ? qsTr("Program") : panel.fileName
            font.pixelSize: 16
            font.bold: true
            Layout.fillWidth: true
            elide: Text.ElideMiddle
        }
        Button {
            objectName: "openProgramButton"
            implicitHeight: 52
            text: qsTr("Open…")
            onClicked: fileDialog.open()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "startProgramButton"
            Layout.fillWidth: true
            implicitHeight: 52
            text: qsTr("Start")
            enabled: panel.live && panel.programText !== "" && panel.runningLine === 0
                     && panel.session.runtimeState === RobotSession.RuntimeState.Stopped
            onClicked: {
                panel.errorLine = 0;
                panel.errorText = "";
                panel.session.runProgram(panel.programText);
            }
        }
        Button {
            objectName: "pauseProgramButton"
            Layout.fillWidth: true
            implicitHeight: 52
            text: panel.paused ? qsTr("Resume") : qsTr("Pause")
            enabled: panel.live && (panel.paused || panel.session.runtimeState === RobotSession.RuntimeState.Running)
            onClicked: panel.paused ? panel.session.resumeProgram() : panel.session.pauseProgram()
        }
        Button {
            objectName: "stopProgramButton"
            Layout.fillWidth: true
            implicitHeight: 52
            text: qsTr("Stop")
            enabled: panel.live && panel.session.runtimeState !== RobotSession.RuntimeState.Stopped
            onClicked: panel.session.stopProgram()
        }
    }
    Frame {
        Layout.fillWidth: true
        Layout.fillHeight: true
        padding: 2
        ListView {
            id: lines
            objectName: "programLines"
            anchors.fill: parent
            clip: true
            model: panel.programText === "" ? [] : panel.programText.replace(/\n$/, "").split("\n")
            currentIndex: panel.runningLine - 1
            highlightFollowsCurrentItem: false
            delegate: Rectangle {
                id: line
                required property int index
                required property string modelData
                width: ListView.view.width
                height: 26
                color: line.index + 1 === panel.errorLine ? "#ffc8c8"
                       : line.index + 1 === panel.runningLine ? "#c8f0c8" : "transparent"
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Label {
                        width: 32
                        horizontalAlignment: Text.AlignRight
                        text: line.index + 1
                        color: "#808080"
                    }
                    Label {
                        text: line.modelData
                        font.family: "monospace"
                    }
                }
            }
            onCurrentIndexChanged: {
                if (currentIndex >= 0) {
                    positionViewAtIndex(currentIndex, ListView.Contain);
                }
            }
        }
    }
    Label {
        objectName: "programError"
        Layout.fillWidth: true
        text: panel.errorText
        color: "#b02020"
        wrapMode: Text.Wrap
    }
}
