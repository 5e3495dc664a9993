// first-session: the smallest operator application on RobotSession. It connects, shows the joints
// at the display rate, powers the arm on, releases the brakes and moves the first joint, and goes on
// by itself after the controller went away and came back. Against the in-process simulator it drops
// the connections half-way and checks that the move finished and the session recovered.
#include <QCoreApplication>
#include <QMetaEnum>

#include <cstdio>

#include <robot_proxy/robot_session.h>

#include "example_target.h"

using temla::korvu_sdk::CommandOutcome;
using temla::korvu_sdk::CommandResult;
using temla::korvu_sdk::RobotCommand;
using temla::korvu_sdk::RobotSession;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    example::Target target = example::parseTarget(app, "Connects, moves a joint and survives a restart.", 10);

    RobotSession session;
    session.setDisplayRate(2.0);  // two lines a second are enough for a terminal
    int readies = 0;
    bool moved = false;
    QObject::connect(&session, &RobotSession::stateChanged, [&](RobotSession::ConnectionState state) {
        std::printf("session: %s %s\n",
                    QMetaEnum::fromType<RobotSession::ConnectionState>().valueToKey(static_cast<int>(state)),
                    qPrintable(session.lastError()));
        if (state != RobotSession::ConnectionState::Ready || readies++ > 0) {
            return;
        }
        // Each command ends once; the next is given when the stream showed the previous one's effect.
        QObject::connect(session.powerOn(), &RobotCommand::finished, [&](const CommandResult &) {
            QObject::connect(session.releaseBrakes(), &RobotCommand::finished, [&](const CommandResult &) {
                auto target_joints = session.snapshot().joint_positions;
                target_joints.at(0) += 0.2;
                QObject::connect(session.moveJoint(target_joints, 1.0, 2.0), &RobotCommand::finished,
                                 [&](const CommandResult &r) { moved = r.outcome == CommandOutcome::Done; });
            });
        });
    });
    QObject::connect(&session, &RobotSession::snapshotChanged, [&] {
        const auto s = session.snapshot();
        std::printf("frame %llu%s joints:", static_cast<unsigned long long>(s.sequence),
                    s.stale ? " (stale)" : "");
        for (double q : s.joint_positions) {
            std::printf(" %.3f", q);
        }
        std::printf("\n");
    });
    session.open(target.host, target.port, "admin", "admin", 0);

    // Both waits end early once what they wait for happened.
    const int run_ms = target.seconds * 1000;
    example::waitFor(run_ms * 2 / 3, [&] { return moved; });
    if (target.simulator) {
        target.simulator->dropConnections(temla::korvu_sim::ServerKind::All);
    }
    example::waitFor(run_ms / 3, [&] { return target.simulator && readies > 1; });
    session.close();

    const bool ok = !target.simulator || (moved && readies > 1);
    std::printf("first-session: %s\n", ok ? "ok" : "the move or the recovery did not happen");
    return ok ? 0 : 1;
}
