// The pendant window driven with Qt Test on an X server (Xvfb), against the simulator in-process.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

#include "korvu_sdk/rpc_client.h"
#include "korvu_sim/simulator.h"
#include "message_panel.h"
#include "pendant_window.h"
#include "program_panel.h"
#include "robot_proxy/robot_session.h"

namespace
{

using temla::common_interface::RobotModeType;
using temla::common_interface::RobotMsg;
using temla::common_interface::SafetyModeType;
using State = temla::korvu_sdk::RobotSession::ConnectionState;

// Upper bound in milliseconds for each QTRY poll and simulator wait below; a poll returns as soon
// as its condition holds, so the bound only costs time on failure.
constexpr int kWaitMs = 10000;

// Builds a RobotMsg for injectMessage; source and args are taken by value and moved in, and args
// defaults to an empty list.
RobotMsg message(int code, int level, std::string source, std::vector<std::string> args = {})
{
    RobotMsg msg;
    msg.code = code;
    msg.level = level;
    msg.source = std::move(source);
    msg.args = std::move(args);
    return msg;
}

}  // namespace

// Qt Test runs the private slots in declaration order against one simulator, session and window
// made in initTestCase, so each slot starts from what the previous one left: the power-on slot
// leaves the robot Running for jogging, and the protective stop slot ends back in Normal.
class PendantTest : public QObject
{
    Q_OBJECT

private:
    // Searches the window's children recursively by object name; a missing widget aborts the whole
    // run through qFatal instead of returning null, so callers can dereference the result
    // directly.
    template <typename T>
    T *widget(const char *name)
    {
        auto *found = window->findChild<T *>(name);
        if (!found) {
            qFatal("the pendant has no widget %s", name);
        }
        return found;
    }
    // Indicators are checked through the text of a QLabel found by object name.
    QString text(const char *label_name) { return widget<QLabel>(label_name)->text(); }

    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::unique_ptr<temla::korvu_sdk::RobotSession> session;
    // The window is built from *session, so cleanupTestCase resets it before the session.
    std::unique_ptr<pendant::PendantWindow> window;

private Q_SLOTS:
    // The last step polls until the session reports Ready, so every slot starts on an open,
    // logged-in session.
    void initTestCase()
    {
        sim = std::make_unique<temla::korvu_sim::Simulator>();
        sim->start();
        session = std::make_unique<temla::korvu_sdk::RobotSession>();
        // Generous for a loaded test machine; the proxy's own bound is 100 ms.
        session->setRequestTimeout(5000);
        const pendant::ControllerLogin login{QString::fromStdString(sim->host()), sim->basePort(), "admin",
                                             "admin"};
        window = std::make_unique<pendant::PendantWindow>(*session, login);
        session->open(login.host, login.port, login.user, login.password, 0);
        window->show();
        // The window must be exposed on the display before mouse clicks and grabWindow can act on
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(session->state(), State::Ready, kWaitMs);
    }

    void showsTheSelectedRobotAndItsModes()
    {
        QCOMPARE(widget<QComboBox>("robotSelector")->currentText(), QString("robot1"));
        // QTRY polls while processing events, so the labels can catch up with the session's first
        // reports.
        QTRY_COMPARE_WITH_TIMEOUT(text("robotModeIndicator"), QString("Running"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(text("safetyModeIndicator"), QString("Normal"), kWaitMs);
        // The connection label reads the host, two spaces, then the state name.
        QTRY_COMPARE_WITH_TIMEOUT(text("connectionLabel"), QString::fromStdString(sim->host()) + "  Ready",
                                  kWaitMs);
    }

    void powerOnAndReleaseBrakesByClicking()
    {
        // The mode is forced inside the simulator, not through the window, so the window learns of
        // PowerOff only from what the controller reports.
        sim->setRobotMode(0, RobotModeType::PowerOff);
        QTRY_COMPARE_WITH_TIMEOUT(text("robotModeIndicator"), QString("PowerOff"), kWaitMs);
        // Only what the robot can take now is enabled.
        QVERIFY(!widget<QPushButton>("brakeReleaseButton")->isEnabled());
        QVERIFY(!widget<QPushButton>("powerOffButton")->isEnabled());
        // After the click the robot should reach Idle, after which power-on itself is disabled.
        QTest::mouseClick(widget<QPushButton>("powerOnButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("robotModeIndicator"), QString("Idle"), kWaitMs);
        QVERIFY(!widget<QPushButton>("powerOnButton")->isEnabled());
        QTest::mouseClick(widget<QPushButton>("brakeReleaseButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("robotModeIndicator"), QString("Running"), kWaitMs);
        // With no protective stop there is nothing to unlock, so the unlock button is disabled.
        QVERIFY(!widget<QPushButton>("unlockButton")->isEnabled());
        // Jogging needs the Manual mode.
        QVERIFY(!widget<QPushButton>("jogJoint0Plus")->isEnabled());
    }

    // The manual button is checkable and each click toggles it, so it is clicked only if
    // unchecked; the click at the end returns to Automatic for the following slots.
    void jogMovesAJointOnlyWhileTheButtonIsHeld()
    {
        auto *manual = widget<QPushButton>("manualModeButton");
        if (!manual->isChecked()) {
            QTest::mouseClick(manual, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(text("operationalModeIndicator"), QString("Manual"), kWaitMs);
        // Movement is measured on the simulator's model, while the shown joint value is only
        // checked for change because the display lags it.
        const double before = sim->jointPositions(0).at(0);
        const QString shown_before = text("jointValue0");
        QTest::mousePress(widget<QPushButton>("jogJoint0Plus"), Qt::LeftButton);
        // Held for longer than the watchdog: the renewals keep it moving.
        QTest::qWait(800);
        // 800 ms of holding must carry joint 0 more than 0.05 rad past its start.
        QVERIFY(sim->jointPositions(0).at(0) > before + 0.05);
        QTRY_VERIFY_WITH_TIMEOUT(text("jointValue0") != shown_before, kWaitMs);
        QTest::mouseRelease(widget<QPushButton>("jogJoint0Plus"), Qt::LeftButton);
        // After release the model must come to rest, and 300 ms later joint 0 must read exactly
        // the same value, showing that no jog continues.
        QVERIFY(sim->waitForSteady(0, std::chrono::milliseconds(kWaitMs)));
        const double stopped = sim->jointPositions(0).at(0);
        QTest::qWait(300);
        QCOMPARE(sim->jointPositions(0).at(0), stopped);
        QTest::mouseClick(manual, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("operationalModeIndicator"), QString("Automatic"), kWaitMs);
    }

    void protectiveStopFromTheControllerShowsItsPopupAndIsUnlocked()
    {
        sim->protectiveStop(0);
        QTRY_COMPARE_WITH_TIMEOUT(text("safetyModeIndicator"), QString("ProtectiveStop"), kWaitMs);
        // The stop raised inside the simulator must show a popup whose text contains "Protective
        // Stop" before it is unlocked from the window.
        auto *popups = widget<QListWidget>("popupList");
        QTRY_VERIFY_WITH_TIMEOUT(!popups->findItems("Protective Stop", Qt::MatchContains).isEmpty(), kWaitMs);
        // Unlocking through the button leaves safety Normal for the later slots.
        QTest::mouseClick(widget<QPushButton>("unlockButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("safetyModeIndicator"), QString("Normal"), kWaitMs);
    }

    void popupIsShownAndAcknowledged()
    {
        auto *popups = widget<QListWidget>("popupList");
        // Counting first lets the check work whatever popups earlier slots left in the list.
        const int before = popups->count();
        // The expected rendering puts the code in brackets and the argument "3" into the joint
        // name.
        sim->injectMessage(message(10001, 1, "robot1", {"3"}));
        QTRY_COMPARE_WITH_TIMEOUT(popups->count(), before + 1, kWaitMs);
        QVERIFY(window->messages()->popupText(before).contains("[10001] joint3 error: over current"));
        auto *log = widget<QListWidget>("messageLog");
        QTRY_VERIFY_WITH_TIMEOUT(!log->findItems("joint3 error: over current", Qt::MatchContains).isEmpty(),
                                 kWaitMs);
        // Acknowledging the selected row removes it at once: the count is compared without
        // polling.
        popups->setCurrentRow(before);
        QTest::mouseClick(widget<QPushButton>("acknowledgeButton"), Qt::LeftButton);
        QCOMPARE(popups->count(), before);
    }

    void programRunsWithItsLineHighlightedAndPausesAndResumes()
    {
        auto *program = window->program();
        program->setScript(
            "movej({0.1, -1.5, 0.1, -1.5, 0.1, 0}, 1)\n"
            "movej({0.4, -1.2, 0.4, -1.2, 0.4, 0}, 1)\n"
            "movej({0.7, -0.9, 0.7, -0.9, 0.7, 0}, 1)\n");
        QTest::mouseClick(widget<QPushButton>("startProgramButton"), Qt::LeftButton);
        QVERIFY(sim->waitForScripts(1, std::chrono::milliseconds(kWaitMs)));
        // The simulator must receive exactly the text held by the program panel.
        QCOMPARE(QString::fromStdString(sim->receivedScripts().back()), program->script());
        auto *pause = widget<QPushButton>("pauseProgramButton");
        std::vector<int> lines;
        bool paused = false;
        QElapsedTimer clock;
        clock.start();
        // Polls for up to 30 s every 10 ms, recording each change of highlighted line; repeats
        // collapse, so a normal run gives {1, 2, 3}.
        while (clock.elapsed() < 3 * kWaitMs) {
            QTest::qWait(10);
            const int line = program->highlightedLine();
            if (line > 0 && (lines.empty() || lines.back() != line)) {
                lines.push_back(line);
            }
            if (line == 2 && !paused) {
                QTest::mouseClick(pause, Qt::LeftButton);
                QTRY_COMPARE_WITH_TIMEOUT(text("runtimeStateIndicator"), QString("Paused"), kWaitMs);
                QCOMPARE(pause->text(), QString("Resume"));
                QTest::mouseClick(pause, Qt::LeftButton);
                paused = true;
            }
            if (!lines.empty() && lines.back() == 3 && text("runtimeStateIndicator") == "Stopped") {
                break;
            }
        }
        QVERIFY(paused);
        // A skipped line, or a highlight that moved back, would make this list differ from {1, 2,
        // 3}.
        QCOMPARE(lines, (std::vector<int>{1, 2, 3}));
        QTRY_COMPARE_WITH_TIMEOUT(text("runtimeStateIndicator"), QString("Stopped"), kWaitMs);
    }

    void scriptErrorIsShownAtItsLine()
    {
        auto *program = window->program();
        sim->injectMessage(message(30046, 1, "robot1:2", {"x"}));
        QTRY_COMPARE_WITH_TIMEOUT(program->errorLine(), 2, kWaitMs);
        QVERIFY(text("programError").startsWith("line 2:"));
    }

    void lostConnectionIsShownStaleAndRecoveredByItself()
    {
        auto *power_off = widget<QPushButton>("powerOffButton");
        // Waiting for the button to be enabled first means the disabled state checked next is
        // caused by the drop.
        QTRY_VERIFY_WITH_TIMEOUT(power_off->isEnabled(), kWaitMs);
        // Every server drops its connections; the session must show Reconnecting, disable
        // commands, reconnect by itself and keep the robot selection.
        sim->dropConnections(temla::korvu_sim::ServerKind::All);
        QTRY_VERIFY_WITH_TIMEOUT(text("connectionLabel").contains("Reconnecting"), kWaitMs);
        QVERIFY(!power_off->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(text("connectionLabel"), QString::fromStdString(sim->host()) + "  Ready",
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(power_off->isEnabled(), kWaitMs);
        QCOMPARE(widget<QComboBox>("robotSelector")->currentText(), QString("robot1"));
    }

    void cleanupTestCase()
    {
        // The same path makes docs/pendant.png (target pendant-screenshot).
        const QString path = qEnvironmentVariable("PENDANT_SCREENSHOT", "pendant.png");
        // refresh and the 200 ms wait let the window repaint before it is grabbed.
        window->refresh();
        QTest::qWait(200);
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        QVERIFY(!shot.isNull());
        QVERIFY2(shot.save(path), qPrintable("cannot save " + path));
        // The window goes first because it holds a reference to the session; the simulator stops
        // last.
        window.reset();
        session.reset();
        sim->stop();
    }
};

QTEST_MAIN(PendantTest)
#include "pendant_test.moc"
