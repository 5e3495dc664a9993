#include "session_log_p.h"

namespace temla::korvu_sdk::detail
{

Q_LOGGING_CATEGORY(lcSession, "robot_proxy.session")

}  // namespace temla::korvu_sdk::detail
