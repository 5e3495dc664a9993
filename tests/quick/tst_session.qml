// The module's types against the simulator: the session's properties and commands, the message and
// popup models.
import QtQuick
import QtTest
import RobotProxy

TestCase {
    id: root
    name: "RobotSession"

    readonly property int waitMs: 15000

    RobotSession {
        id: session
        requestTimeout: 5000
    }
    RobotMessageModel {
        id: messages
        session: session
    }
    PopupModel {
        id: popups
        session: session
    }
    SignalSpy {
        id: jointSpy
        target: session
        signalName: "jointPositionsChanged"
    }
    SignalSpy {
        id: modeSpy
        target: session
        signalName: "robotModeChanged"
    }
    SignalSpy {
        id: commandSpy
        signalName: "finished"
    }

    function finish(command) {
        commandSpy.clear();
        commandSpy.target = command;
        commandSpy.wait(waitMs);
        return commandSpy.signalArguments[0][0];
    }

    function test_1_reachesReadyWithTheRobotsValues() {
        compare(session.state, RobotSession.Disconnected);
        session.open(simulator.host, simulator.port, "admin", "admin", 0);
        tryCompare(session, "state", RobotSession.Ready, waitMs);
        compare(session.host, simulator.host);
        compare(session.robotIndex, 0);
        verify(session.robotNames.length >= 1);
        compare(session.robotNames[0], "robot1");
        compare(session.lastError, "");
        tryCompare(session, "stale", false, waitMs);
        compare(session.jointPositions.length, 6);
        compare(session.tcpPose.length, 6);
        compare(session.robotMode, RobotSession.RobotMode.Running);
        compare(session.safetyMode, RobotSession.SafetyMode.Normal);
        compare(session.digitalInputs.length, 3 * session.ioPerBank);
    }

    function test_2_notifiesOnlyChangesAtMostAtTheDisplayRate() {
        // A robot standing still changes nothing.
        jointSpy.clear();
        modeSpy.clear();
        wait(1000);
        compare(jointSpy.count, 0);
        compare(modeSpy.count, 0);
        // A moving robot: at most the display rate (one more for a period cut by the window's edges).
        session.displayRate = 5;
        verify(session.setOperationalMode(RobotSession.OperationalMode.Manual) !== null);
        tryCompare(session, "operationalMode", RobotSession.OperationalMode.Manual, waitMs);
        const jog = session.jogJoint([0.2, 0, 0, 0, 0, 0], 1.0);
        jointSpy.wait(waitMs);
        jointSpy.clear();
        wait(2000);
        session.stopJog();
        verify(jointSpy.count >= 2, "the joints moved: " + jointSpy.count);
        verify(jointSpy.count <= 2 * 5 + 1, "notifications in 2 s at 5 Hz: " + jointSpy.count);
        compare(finish(jog).outcome, RobotCommand.Done);
        session.displayRate = 30;
        modeSpy.clear();
        session.setOperationalMode(RobotSession.OperationalMode.Automatic);
        tryCompare(session, "operationalMode", RobotSession.OperationalMode.Automatic, waitMs);
        compare(modeSpy.count, 0);
    }

    function test_3_commandsEndThroughFinished() {
        let result = finish(session.powerOff());
        compare(result.outcome, RobotCommand.Done, result.text);
        compare(session.robotMode, RobotSession.RobotMode.PowerOff);
        result = finish(session.powerOn());
        compare(result.outcome, RobotCommand.Done, result.text);
        result = finish(session.releaseBrakes());
        compare(result.outcome, RobotCommand.Done, result.text);
        tryCompare(session, "robotMode", RobotSession.RobotMode.Running, waitMs);
        result = finish(session.setSpeedFraction(0.5));
        compare(result.outcome, RobotCommand.Done, result.text);
        tryCompare(session, "speedFraction", 0.5, waitMs);
        result = finish(session.setOperationalMode(7));
        compare(result.outcome, RobotCommand.Refused);
        result = finish(session.setDigitalOutput(9, 0, true));
        compare(result.outcome, RobotCommand.Refused);
        result = finish(session.setDigitalOutput(RobotSession.Standard, 1, true));
        compare(result.outcome, RobotCommand.Done, result.text);
        tryCompare(session.digitalOutputs, "1", true, waitMs);
    }

    function test_4_messagesNewestFirstFilteredAndBounded() {
        messages.clearMessages();
        messages.maximumRows = 3;
        messages.minimumLevel = 0;
        for (let i = 1; i <= 4; ++i) {
            simulator.injectMessage(10001, i % 2 + 1, "robot1", [String(i)]);
        }
        tryCompare(messages, "count", 3, waitMs);
        // The oldest dropped; the newest in row 0, with its catalogue text.
        compare(messages.data(messages.index(0, 0), RobotMessageModel.TextRole), "[10001] joint4 error: over current");
        compare(messages.data(messages.index(2, 0), RobotMessageModel.TextRole), "[10001] joint2 error: over current");
        compare(messages.data(messages.index(0, 0), RobotMessageModel.CodeRole), 10001);
        compare(messages.data(messages.index(0, 0), RobotMessageModel.SourceRole), "robot1");
        // Levels 2, 1, 2 kept: the filter shows the two of level 2 and gives the third back when lowered.
        messages.minimumLevel = 2;
        compare(messages.count, 2);
        compare(messages.data(messages.index(1, 0), RobotMessageModel.LevelRole), 2);
        messages.minimumLevel = 0;
        compare(messages.count, 3);
        messages.maximumRows = 1000;
    }

    function test_5_popupsAreAcknowledgedDismissedAndEmptiedOnALoss() {
        // The errors of the previous test raised popups of their own: messages arrive in order, so
        // once a marker popup is in, all of them are.
        simulator.injectMessage(1, 1, "robot1", ["Marker", "marker", "0"]);
        tryVerify(() => popups.count > 0 && popups.get(popups.count - 1).title === "Marker", waitMs);
        while (popups.count > 0) {
            verify(popups.acknowledge(popups.get(0).popupId));
        }
        simulator.injectMessage(1, 1, "robot1", ["Check", "first popup", "0"]);
        simulator.injectMessage(1, 1, "robot1", ["Other", "second popup", "0"]);
        tryCompare(popups, "count", 2, waitMs);
        compare(popups.get(0).title, "Check");
        compare(popups.get(0).text, "first popup");
        verify(popups.acknowledge(popups.get(0).popupId));
        compare(popups.count, 1);
        verify(!popups.acknowledge(-5));
        // The controller dismisses by title.
        simulator.injectMessage(2, 1, "robot1", ["Other"]);
        tryCompare(popups, "count", 0, waitMs);
        simulator.injectMessage(1, 1, "robot1", ["Check", "again", "0"]);
        tryCompare(popups, "count", 1, waitMs);
        simulator.dropConnections();
        tryCompare(session, "stale", true, waitMs);
        tryCompare(popups, "count", 0, waitMs);
        tryCompare(session, "state", RobotSession.Ready, waitMs);
        tryCompare(session, "stale", false, waitMs);
    }

    function test_6_closeAndACommandWhileClosed() {
        session.close();
        compare(session.state, RobotSession.Disconnected);
        const result = finish(session.powerOn());
        compare(result.outcome, RobotCommand.Refused);
    }

    function test_7_aSessionDestroyedWithACommandRunning() {
        const other = Qt.createQmlObject("import RobotProxy; RobotSession { requestTimeout: 5000 }", root);
        other.open(simulator.host, simulator.port, "admin", "admin", 0);
        tryCompare(other, "state", RobotSession.Ready, waitMs);
        tryCompare(other, "stale", false, waitMs);
        let ended = false;
        const move = other.moveJoint(other.jointPositions.map((q, i) => i === 0 ? q + 0.2 : q), 0.5, 1.0);
        move.finished.connect(() => {
            ended = true;
        });
        other.destroy();
        wait(500);
        // The command went with its session, without a word to QML.
        verify(!ended);
        verify(simulator.waitForSteady(0, waitMs));
    }
}
