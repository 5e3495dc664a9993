#pragma once

#include <QString>

#include "robot_proxy/robot_session.h"

namespace pendant
{

// The operator's line for a command that did not end Done (what: the command's name for the
// operator); empty for Done.
QString outcomeText(const QString &what, const temla::korvu_sdk::CommandResult &result);

// The operational mode is switched with the key switch on a real pendant and is no command of the
// session: one request through the proxy below it. Empty when accepted, else the operator's line.
QString requestOperationalMode(temla::korvu_sdk::RobotSession &session, bool manual);

}  // namespace pendant
