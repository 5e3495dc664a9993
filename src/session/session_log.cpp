/*
 * Defines the session's log category, which shows info-level lines and above by default.
 */
#include "session_log_p.h"

namespace temla::korvu_sdk::detail
{

Q_LOGGING_CATEGORY(lcSession, "robot_proxy.session", QtInfoMsg)

}  // namespace temla::korvu_sdk::detail
