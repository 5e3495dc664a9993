// Run by qmltestrunner against the installed module only: `import RobotProxy` finds the plugin in Qt's
// QML folder of the prefix, and the plugin finds the library through its run path.
import QtQuick
import QtTest
import RobotProxy

TestCase {
    name: "InstalledModule"

    RobotSession {
        id: session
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
        id: finished
        signalName: "finished"
    }

    function test_typesAndACommandOfAClosedSession() {
        compare(session.state, RobotSession.Disconnected);
        compare(messages.maximumRows, 1000);
        compare(popups.count, 0);
        const command = session.powerOn();
        compare(command.name, "powerOn");
        finished.target = command;
        finished.wait(5000);
        compare(finished.signalArguments[0][0].outcome, RobotCommand.Refused);
    }
}
