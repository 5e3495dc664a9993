// Command outcomes: done, refused by each refusal, aborted by the safety system, a stop or a loss, and
// timed out; each command finishes exactly once.
#include "korvu_sdk/api.h"
#include "korvu_sdk/korvu_exception.h"
#include "session_fixture.h"

namespace session_test
{
namespace
{

namespace result = temla::common_interface::command_result;
using temla::common_interface::OperationalModeType;
using temla::common_interface::RuntimeState;
using temla::korvu_sdk::IoBank;

// A joint target the arm needs a while to reach.
std::vector<double> farFrom(std::vector<double> q)
{
    // Only the first joint changes, by 1.5; the vector is taken by value, so the snapshot it came
    // from is left as it was.
    q[0] += 1.5;
    return q;
}

// One row of a table: arrange runs once the session is Ready and may be null, command issues the
// command under test, and outcome and code are what its single finished must carry, with code 0
// where the controller gives none.
struct Case {
    const char *name;
    std::function<void(SessionTest &)> arrange;
    std::function<RobotCommand *(RobotSession &)> command;
    CommandOutcome outcome;
    int code;
};

class Commands : public SessionTest
{
public:  // the tables of cases reach the fixture from lambdas
    void run(const Case &c)
    {
        // All cases share one test body, so the trace tags every failing assertion below with the
        // case's name.
        SCOPED_TRACE(c.name);
        openReady();
        if (c.arrange) {
            c.arrange(*this);
        }
        // The command is wrapped right away, so every finished it emits is counted.
        const auto watched = watch(c.command(*session));
        // finishes also runs the event loop 50 ms past the first finished, so a duplicate would
        // push finished above 1 on the next check.
        ASSERT_TRUE(finishes(watched));
        EXPECT_EQ(watched->finished, 1);
        EXPECT_EQ(watched->result.outcome, c.outcome) << watched->result.text.toStdString();
        EXPECT_EQ(watched->result.code, c.code) << watched->result.text.toStdString();
        // The text is empty exactly when the outcome is Done, so each refusal, abort or timeout
        // carries a description, which is printed when the outcome or code mismatch.
        EXPECT_EQ(watched->result.text.isEmpty(), c.outcome == CommandOutcome::Done);
    }

    void runAll(const std::vector<Case> &cases)
    {
        // Each case gets its own simulator and session: TearDown destroys the session before
        // stopping the simulator, and SetUp starts both anew, leaving a fresh pair for the
        // framework's own TearDown after the last case.
        for (const Case &c : cases) {
            run(c);
            TearDown();
            SetUp();
        }
    }

    // Usable as an arrange step, so a second command can be checked against an arm already on a
    // long move.
    RobotCommand *moveFar(RobotSession &s)
    {
        return s.moveJoint(farFrom(s.snapshot().joint_positions), 0.5, 1.0);
    }

    // Forces robot 0 into a mode and waits until the session's snapshot shows it, so the command
    // under test meets that mode and not a transition still in flight.
    void mode(RobotModeType wanted)
    {
        sim->setRobotMode(0, wanted);
        // An ASSERT inside a void helper only returns from this helper; the calling case carries
        // on.
        ASSERT_TRUE(test_support::waitUntil([&] { return session->snapshot().robot_mode == wanted; }));
    }
};

TEST_F(Commands, DoneWhenTheStreamShowsTheEffect)
{
    // Case stores std::function<void(SessionTest &)>, so the static_cast reaches Commands'
    // helpers; every case here runs on a Commands fixture.
    const auto powered_off = [](SessionTest &t) { static_cast<Commands &>(t).mode(RobotModeType::PowerOff); };
    const auto idle = [](SessionTest &t) { static_cast<Commands &>(t).mode(RobotModeType::Idle); };
    // Each case waits for its effect in the stream: power on starts from PowerOff and release
    // brakes from Idle, while a null arrange starts from the Ready state openReady leaves.
    runAll({
        {"power off", nullptr, [](RobotSession &s) { return s.powerOff(); }, CommandOutcome::Done, 0},
        {"power on", powered_off, [](RobotSession &s) { return s.powerOn(); }, CommandOutcome::Done, 0},
        {"release brakes", idle, [](RobotSession &s) { return s.releaseBrakes(); }, CommandOutcome::Done, 0},
        {"joint move", nullptr,
         [](RobotSession &s) {
             auto q = s.snapshot().joint_positions;
             // A short 0.2 change on the second joint at speed 1.0, so the move ends well within
             // the wait.
             q[1] -= 0.2;
             return s.moveJoint(q, 1.0, 4.0);
         },
         CommandOutcome::Done, 0},
        {"stop motion", nullptr, [](RobotSession &s) { return s.stopMotion(); }, CommandOutcome::Done, 0},
        {"unlock", [](SessionTest &t) { t.sim->protectiveStop(0); },
         [](RobotSession &s) {
             // The protective stop reaches the session through the stream, so unlocking waits
             // until the snapshot shows it; sent earlier it could meet a robot with nothing to
             // unlock.
             EXPECT_TRUE(test_support::waitUntil(
                 [&] { return s.snapshot().safety_mode == SafetyModeType::ProtectiveStop; }));
             return s.unlockProtectiveStop();
         },
         CommandOutcome::Done, 0},
        {"speed fraction", nullptr, [](RobotSession &s) { return s.setSpeedFraction(0.5); },
         CommandOutcome::Done, 0},
        {"digital output", nullptr,
         [](RobotSession &s) { return s.setDigitalOutput(IoBank::Configurable, 5, true); },
         CommandOutcome::Done, 0},
        {"program", nullptr, [](RobotSession &s) { return s.runProgram("sleep(0.3)"); }, CommandOutcome::Done,
         0},
    });
}

TEST_F(Commands, RefusedWithTheControllersCode)
{
    // The mode is captured by value because the returned lambda is stored in the table and runs
    // after this call has returned.
    const auto at = [](RobotModeType mode) {
        return [mode](SessionTest &t) { static_cast<Commands &>(t).mode(mode); };
    };
    const auto move_far = [](RobotSession &s) {
        return s.moveJoint(farFrom(s.snapshot().joint_positions), 0.5, 1.0);
    };
    runAll({
        {"not powered", at(RobotModeType::PowerOff), move_far, CommandOutcome::Refused, result::kNotPowered},
        {"brakes held", at(RobotModeType::Idle), move_far, CommandOutcome::Refused, result::kBrakesHeld},
        {"protective stop", [](SessionTest &t) { t.sim->protectiveStop(0); },
         [](RobotSession &s) {
             EXPECT_TRUE(test_support::waitUntil(
                 [&] { return s.snapshot().safety_mode == SafetyModeType::ProtectiveStop; }));
             // A move to the current position, so only the protective stop can be the cause of the
             // refusal.
             return s.moveJoint(s.snapshot().joint_positions, 0.5, 1.0);
         },
         CommandOutcome::Refused, result::kSafetyStop},
        {"emergency stop",
         [](SessionTest &t) { t.sim->emergencyStop(0, SafetyModeType::RobotEmergencyStop); },
         [](RobotSession &s) {
             EXPECT_TRUE(test_support::waitUntil(
                 [&] { return s.snapshot().safety_mode == SafetyModeType::RobotEmergencyStop; }));
             return s.releaseBrakes();
         },
         CommandOutcome::Refused, result::kEmergencyStop},
        {"outside the joint limits", nullptr,
         [](RobotSession &s) {
             // A six-value target with 10 on the first joint: well-formed, so the refusal must
             // come from the joint limits.
             return s.moveJoint({10, 0, 0, 0, 0, 0}, 0.5, 1.0);
         },
         CommandOutcome::Refused, result::kOutsideJointLimits},
        {"unreachable", nullptr,
         [](RobotSession &s) {
             // A pose 5 out along each axis, expected refused as unreachable rather than as
             // outside the joint limits.
             return s.moveLine({5, 5, 5, 0, 0, 0}, 0.5, 1.0);
         },
         CommandOutcome::Refused, result::kUnreachable},
        {"jog in Automatic", nullptr,
         [](RobotSession &s) {
             // The session opens in the mode the case names Automatic; the jog test further down
             // switches to Manual before jogging.
             return s.jogJoint({0.1, 0, 0, 0, 0, 0}, 1.0);
         },
         CommandOutcome::Refused, result::kAutomaticMode},
        {"invalid argument", nullptr,
         [](RobotSession &s) {
             // Three values where the moves elsewhere pass six, refused as an invalid argument.
             return s.moveJoint({0, 0, 0}, 0.5, 1.0);
         },
         CommandOutcome::Refused, result::kInvalidArgument},
        {"freedrive", [](SessionTest &t) { t.session->proxy()->getRobotManage()->setFreedrive(true); },
         move_far, CommandOutcome::Refused, result::kFreedriveActive},
        {"moving", [](SessionTest &t) { static_cast<Commands &>(t).moveFar(*t.session); }, move_far,
         CommandOutcome::Refused, result::kMoving},
        {"nothing to unlock", nullptr, [](RobotSession &s) { return s.unlockProtectiveStop(); },
         CommandOutcome::Refused, result::kNothingToUnlock},
        {"no program to pause", nullptr, [](RobotSession &s) { return s.pauseProgram(); },
         CommandOutcome::Refused, temla::common_interface::RuntimeMachine::kNotAllowed},
        {"session closed", [](SessionTest &t) { t.session->close(); }, move_far, CommandOutcome::Refused,
         temla::common_interface::error_code::kNotConnected},
    });
}

TEST_F(Commands, AbortedByTheSafetySystemAStopOrALoss)
{
    // Each starts a long move and ends it from outside once the arm moves.
    const auto moving_then = [](std::function<void(SessionTest &)> end) {
        // The lambda returns only once the joint positions differ from those at the start, so the
        // end applies to a move in progress.
        return [end](RobotSession &s) {
            RobotCommand *command = s.moveJoint(farFrom(s.snapshot().joint_positions), 0.5, 1.0);
            const auto start = s.snapshot().joint_positions;
            EXPECT_TRUE(test_support::waitUntil([&] { return s.snapshot().joint_positions != start; }));
            return command;
        };
    };
    // Pairs each interruption with its expected code; the client's own stopMotion aborts the move
    // with code 0.
    struct Abort {
        const char *name;
        std::function<void(SessionTest &)> end;
        int code;
    };
    const Abort aborts[] = {
        {"protective stop", [](SessionTest &t) { t.sim->protectiveStop(0); }, result::kSafetyStop},
        {"collision", [](SessionTest &t) { t.sim->collision(0, 2); }, result::kSafetyStop},
        {"emergency stop",
         [](SessionTest &t) { t.sim->emergencyStop(0, SafetyModeType::SystemEmergencyStop); },
         result::kEmergencyStop},
        {"stop motion", [](SessionTest &t) { t.session->stopMotion(); }, 0},
        {"loss", [](SessionTest &t) { t.sim->dropConnections(temla::korvu_sim::ServerKind::All); },
         temla::common_interface::error_code::kConnectionLost},
    };
    for (const Abort &a : aborts) {
        SCOPED_TRACE(a.name);
        openReady();
        // The command is started and the arm seen moving before a.end is applied on the next line.
        const auto watched = watch(moving_then(a.end)(*session));
        a.end(*this);
        ASSERT_TRUE(finishes(watched));
        EXPECT_EQ(watched->finished, 1);
        // The loss case must end Aborted with kConnectionLost, not TimedOut, though no answer can
        // come any more.
        EXPECT_EQ(watched->result.outcome, CommandOutcome::Aborted) << watched->result.text.toStdString();
        EXPECT_EQ(watched->result.code, a.code);
        TearDown();
        SetUp();
    }
}

TEST_F(Commands, TimedOutWhenNoAnswerOrNoEffectInTime)
{
    openReady();
    // The moveJoint answer is held for 1 s against a 100 ms request timeout, so the request
    // expires first: TimedOut with kTimeout.
    session->setRequestTimeout(100);
    sim->stallMethod("MotionControl.moveJoint", 1s);
    const auto no_answer = watch(session->moveJoint(farFrom(session->snapshot().joint_positions), 0.5, 1.0));
    ASSERT_TRUE(finishes(no_answer));
    EXPECT_EQ(no_answer->finished, 1);
    EXPECT_EQ(no_answer->result.outcome, CommandOutcome::TimedOut);
    EXPECT_EQ(no_answer->result.code, temla::common_interface::error_code::kTimeout);
    // Clearing the faults lets the held answer go out; waiting until none is held and robot 0 is
    // steady keeps the late move out of the second half.
    sim->clearMethodFaults();
    ASSERT_TRUE(sim->waitFor([&] { return sim->heldAnswers() == 0; }, 5s));
    ASSERT_TRUE(sim->waitForSteady(0, 20s));

    session->setRequestTimeout(2000);
    // Answers now come within 2000 ms, but a 1.5 move at speed 0.2 cannot show its effect within
    // 200 ms: TimedOut with code 0, since the controller accepted it.
    session->setCommandTimeout(200ms);
    const auto slow = watch(session->moveJoint(farFrom(session->snapshot().joint_positions), 0.2, 1.0));
    ASSERT_TRUE(finishes(slow));
    EXPECT_EQ(slow->finished, 1);
    EXPECT_EQ(slow->result.outcome, CommandOutcome::TimedOut);
    EXPECT_EQ(slow->result.code, 0);
}

TEST_F(Commands, AJogRunsWhileHeldAndEndsAtStopJogOrALoss)
{
    openReady();
    // Jogging is refused in the mode the session opens in, so the proxy switches to Manual first;
    // 0 means the controller accepted.
    ASSERT_EQ(session->proxy()->getRobotManage()->setOperationalMode(OperationalModeType::Manual), 0);
    const auto start = session->snapshot().joint_positions;
    const auto jog = watch(session->jogJoint({0.2, 0, 0, 0, 0, 0}, 2.0));
    // Held past the controller's watchdog: the session renews it.
    test_support::waitUntil([] { return false; }, 1200ms);
    EXPECT_EQ(jog->finished, 0);
    // The first joint still moves faster than 0.1 after the hold, so the jog was kept alive and
    // not dropped.
    EXPECT_GT(std::abs(session->snapshot().joint_speeds[0]), 0.1);
    session->stopJog();
    ASSERT_TRUE(finishes(jog));
    EXPECT_EQ(jog->result.outcome, CommandOutcome::Done);
    // The first joint must have gained more than 0.15, showing the jog moved the arm through the
    // hold.
    EXPECT_GT(session->snapshot().joint_positions[0] - start[0], 0.15);

    // A Cartesian jog is ended by dropping every connection instead of stopJog: it must finish
    // Aborted, and the session must return to Ready.
    const auto lost = watch(session->jogLine({0, 0, 0.02, 0, 0, 0}, 0.5));
    sim->dropConnections(temla::korvu_sim::ServerKind::All);
    ASSERT_TRUE(finishes(lost));
    EXPECT_EQ(lost->result.outcome, CommandOutcome::Aborted);
    ASSERT_TRUE(reaches(State::Ready));
    // Robot 0 must come to rest after the loss, so the jog does not outlive its connection.
    EXPECT_TRUE(sim->waitForSteady(0, 5s));
}

TEST_F(Commands, AProgramPausesResumesAndEndsAbortedByAStop)
{
    openReady();
    // sleep(5) keeps the program running far longer than the pause, resume and stop steps take.
    const auto program = watch(session->runProgram("sleep(5)"));
    ASSERT_TRUE(
        test_support::waitUntil([&] { return session->snapshot().runtime_state == RuntimeState::Running; }));
    // Member-function pointers called in order on the session; each step is its own command and
    // must finish Done.
    for (const auto &make :
         {&RobotSession::pauseProgram, &RobotSession::resumeProgram, &RobotSession::stopProgram}) {
        const auto step = watch((session.get()->*make)());
        ASSERT_TRUE(finishes(step));
        EXPECT_EQ(step->result.outcome, CommandOutcome::Done) << step->result.text.toStdString();
    }
    // Stopping the program ends its command Aborted with code 0, the stop having come from the
    // client.
    ASSERT_TRUE(finishes(program));
    EXPECT_EQ(program->finished, 1);
    EXPECT_EQ(program->result.outcome, CommandOutcome::Aborted);
    EXPECT_EQ(program->result.code, 0);
}

TEST_F(Commands, DestroyingTheSessionAbortsWhatIsPending)
{
    openReady();
    const auto move = watch(moveFar(*session));
    // Waits until robot 0 moves, so the move is still pending when the session goes.
    ASSERT_TRUE(test_support::waitUntil([&] { return !sim->isSteady(0); }));
    session.reset();
    // Checked straight after reset without running the event loop, so the abort is emitted during
    // destruction; Watched is shared and outlives the command.
    EXPECT_EQ(move->finished, 1);
    EXPECT_EQ(move->result.outcome, CommandOutcome::Aborted);
    // Another 50 ms of event loop must not bring a second finished.
    test_support::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(move->finished, 1);
}

}  // namespace
}  // namespace session_test
