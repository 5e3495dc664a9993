#pragma once

#include <QLoggingCategory>

// The gateway's log lines (connections, refused commands); never passwords.
Q_DECLARE_LOGGING_CATEGORY(gatewayLog)
