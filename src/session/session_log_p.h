#pragma once

#include <QLoggingCategory>

namespace temla::korvu_sdk::detail
{

// The session's log lines: "robot_proxy.session" (debug lines off unless the rules enable them).
Q_DECLARE_LOGGING_CATEGORY(lcSession)

}  // namespace temla::korvu_sdk::detail
