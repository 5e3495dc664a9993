#pragma once

#include <QObject>
#include <QPointer>

#include "motion_panel.h"

namespace temla::korvu_sdk
{
class RobotSession;
class RobotCommand;
}  // namespace temla::korvu_sdk

namespace pendant
{

// Jogging while a button is held: pressing starts a jog of the session, which renews it well inside
// the controller's watchdog (the arm stops by itself if the pendant goes silent); releasing ends it.
class JogController : public QObject
{
    Q_OBJECT

public:
    JogController(temla::korvu_sdk::RobotSession &session, QObject *parent = nullptr);

    void start(const JogAxis &axis);
    void stop();
    bool active() const { return !jog.isNull(); }

Q_SIGNALS:
    // The jog was refused or ended by something else than the release; text for the operator.
    void refused(QString text);

private:
    temla::korvu_sdk::RobotSession &session;
    QPointer<temla::korvu_sdk::RobotCommand> jog;
};

}  // namespace pendant
