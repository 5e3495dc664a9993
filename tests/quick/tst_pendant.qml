// The quick-pendant example driven through its own controls against the simulator: power and brakes,
// hold-to-jog, a protective stop's modal popup, a program's lines, a script error, a dropped
// connection. The last test saves the screenshot.
import QtQuick
import QtTest
import RobotProxy

Item {
    id: root
    width: 1280
    height: 800

    RobotSession {
        id: session
        requestTimeout: 5000
    }

TestCase {
    name: "QuickPendant"
    when: windowShown

    readonly property int waitMs: 15000
    property var view: null

    function child(name: string): var {
        const found = findChild(view, name);
        verify(found !== null, "the pendant has no item " + name);
        return found;
    }

    function text(name: string): string {
        return child(name).value;
    }

    function initTestCase() {
        const component = Qt.createComponent("file://" + simulator.pendantDir + "/PendantView.qml");
        compare(component.status, Component.Ready, component.errorString());
        view = component.createObject(root, {session: session, width: root.width, height: root.height});
        verify(view !== null);
        session.open(simulator.host, simulator.port, "admin", "admin", 0);
    }

    function test_1_sessionReachesReady() {
        tryCompare(session, "state", RobotSession.Ready, waitMs);
        tryCompare(child("connectionState"), "text", "Ready", waitMs);
        compare(child("hostLabel").text, simulator.host);
        compare(child("robotSelector").currentText, "robot1");
        tryCompare(child("robotModeIndicator"), "value", "Running", waitMs);
        tryCompare(child("safetyModeIndicator"), "value", "Normal", waitMs);
    }

    function test_2_powerOnAndBrakeReleaseByTheButtons() {
        simulator.setRobotMode(0, RobotSession.RobotMode.PowerOff);
        tryCompare(child("robotModeIndicator"), "value", "PowerOff", waitMs);
        // Only what the robot can take now is enabled.
        verify(!child("brakeReleaseButton").enabled);
        verify(!child("powerOffButton").enabled);
        verify(!child("joint0Plus").enabled);
        mouseClick(child("powerOnButton"));
        tryCompare(child("robotModeIndicator"), "value", "Idle", waitMs);
        verify(!child("powerOnButton").enabled);
        tryCompare(child("brakeReleaseButton"), "enabled", true, waitMs);
        mouseClick(child("brakeReleaseButton"));
        tryCompare(child("robotModeIndicator"), "value", "Running", waitMs);
        verify(!child("unlockButton").enabled);
        // Jogging needs the manual mode.
        verify(!child("joint0Plus").enabled);
    }

    function test_3_aHeldJogButtonMovesTheJointAndReleasingItStops() {
        mouseClick(child("manualModeSwitch"));
        tryCompare(child("operationalModeIndicator"), "value", "Manual", waitMs);
        const button = child("joint0Plus");
        tryCompare(button, "enabled", true, waitMs);
        const before = simulator.jointPosition(0, 0);
        const shownBefore = child("joint0Value").text;
        mousePress(button);
        // Held for longer than the jog's watchdog: the session's renewals keep it moving.
        wait(1200);
        verify(simulator.jointPosition(0, 0) > before + 0.05, "the joint moved");
        tryVerify(() => child("joint0Value").text !== shownBefore, waitMs);
        mouseRelease(button);
        verify(simulator.waitForSteady(0, waitMs), "the joint stopped");
        const stopped = simulator.jointPosition(0, 0);
        wait(300);
        compare(simulator.jointPosition(0, 0), stopped);
        mouseClick(child("manualModeSwitch"));
        tryCompare(child("operationalModeIndicator"), "value", "Automatic", waitMs);
    }

    function test_4_aProtectiveStopOpensTheModalPopupAndAcknowledgingClosesIt() {
        const dialog = child("popupDialog");
        verify(!dialog.opened);
        simulator.protectiveStop(0);
        tryCompare(child("safetyModeIndicator"), "value", "ProtectiveStop", waitMs);
        tryCompare(dialog, "opened", true, waitMs);
        verify(dialog.modal);
        verify(dialog.title.indexOf("Protective") >= 0 || child("popupText").text.indexOf("Protective") >= 0,
               dialog.title + ": " + child("popupText").text);
        // Every popup the stop raised is acknowledged in turn; messages arrive in order, so once a
        // marker popup is in, all of them are.
        simulator.injectMessage(1, 1, "robot1", ["Cell", "Check the cell, then unlock", "0"]);
        tryVerify(() => dialog.popups.count > 0
                  && dialog.popups.get(dialog.popups.count - 1).title === "Cell", waitMs);
        while (dialog.popups.count > 0) {
            const count = dialog.popups.count;
            mouseClick(child("acknowledgeButton"));
            compare(dialog.popups.count, count - 1);
        }
        tryCompare(dialog, "opened", false, waitMs);
        tryCompare(child("unlockButton"), "enabled", true, waitMs);
        mouseClick(child("unlockButton"));
        tryCompare(child("safetyModeIndicator"), "value", "Normal", waitMs);
    }

    function test_5_aRunningProgramHighlightsItsLinesInOrder() {
        const program = child("programPanel");
        view.programText = "movej({0.1, -1.5, 0.1, -1.5, 0.1, 0}, 1)\n"
                + "movej({0.4, -1.2, 0.4, -1.2, 0.4, 0}, 1)\n"
                + "movej({0.7, -0.9, 0.7, -0.9, 0.7, 0}, 1)\n";
        tryCompare(child("startProgramButton"), "enabled", true, waitMs);
        mouseClick(child("startProgramButton"));
        tryVerify(() => simulator.receivedScripts().indexOf(view.programText) >= 0, waitMs);
        const lines = [];
        let paused = false;
        const deadline = Date.now() + 3 * waitMs;
        while (Date.now() < deadline) {
            wait(10);
            const line = program.runningLine;
            if (line > 0 && (lines.length === 0 || lines[lines.length - 1] !== line)) {
                lines.push(line);
            }
            if (line === 2 && !paused) {
                mouseClick(child("pauseProgramButton"));
                tryCompare(child("runtimeStateIndicator"), "value", "Paused", waitMs);
                compare(child("pauseProgramButton").text, "Resume");
                mouseClick(child("pauseProgramButton"));
                paused = true;
            }
            if (lines.length > 0 && lines[lines.length - 1] === 3 && session.runtimeState === RobotSession.RuntimeState.Stopped) {
                break;
            }
        }
        verify(paused);
        compare(lines, [1, 2, 3]);
        tryCompare(child("runtimeStateIndicator"), "value", "Stopped", waitMs);
    }

    function test_6_aScriptErrorIsShownAtItsLine() {
        simulator.injectMessage(30046, 1, "robot1:2", ["x"]);
        tryCompare(child("programPanel"), "errorLine", 2, waitMs);
        verify(child("programError").text.startsWith("line 2:"), child("programError").text);
    }

    function test_7_aDroppedConnectionShowsStaleAndRecoversByItself() {
        const powerOff = child("powerOffButton");
        tryCompare(powerOff, "enabled", true, waitMs);
        simulator.dropConnections();
        // The values are stale until the first frame after the recovery: greyed, no command enabled.
        tryCompare(child("robotModeIndicator"), "dimmed", true, waitMs);
        verify(!powerOff.enabled);
        tryCompare(child("connectionState"), "text", "Ready", waitMs);
        tryCompare(powerOff, "enabled", true, waitMs);
        verify(!child("robotModeIndicator").dimmed);
        compare(child("robotSelector").currentText, "robot1");
    }

    function test_8_screenshot() {
        // Some messages for the list, then the window as an operator sees it.
        simulator.injectMessage(10001, 1, "robot1", ["3"]);
        tryVerify(() => child("messageList").count > 0, waitMs);
        const dialog = child("popupDialog");
        // The error raises a popup of its own.
        tryCompare(dialog, "opened", true, waitMs);
        while (dialog.popups.count > 0) {
            dialog.popups.acknowledge(dialog.popups.get(0).popupId);
        }
        tryCompare(dialog, "opened", false, waitMs);
        // The list adds rows four times a second.
        wait(600);
        const image = grabImage(view);
        compare(image.width, root.width);
        // Throws when the file cannot be written.
        image.save(screenshotPath);
    }

    function cleanupTestCase() {
        session.close();
    }
}
}
