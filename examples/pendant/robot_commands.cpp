/*
 * Turns session command results, and one mode request made straight through the proxy, into
 * operator text; an empty string means there is nothing to report.
 */
#include "robot_commands.h"

#include <QCoreApplication>

#include <exception>

#include "korvu_sdk/api.h"
#include "robot_proxy/robot_proxy.h"

namespace pendant
{
namespace
{

using temla::korvu_sdk::CommandOutcome;

// These free functions have no QObject tr, so translations are looked up under a fixed context.
QString tr(const char *text)
{
    return QCoreApplication::translate("pendant::RobotCommands", text);
}

}  // namespace

QString outcomeText(const QString &what, const temla::korvu_sdk::CommandResult &result)
{
    switch (result.outcome) {
        case CommandOutcome::Done:
            return {};
        case CommandOutcome::Refused:
            // For example: "power on refused: <text> (5)".
            return tr("%1 refused: %2 (%3)").arg(what, result.text).arg(result.code);
        case CommandOutcome::Aborted:
            return tr("%1 aborted: %2").arg(what, result.text);
        case CommandOutcome::TimedOut:
            return tr("%1 timed out").arg(what);
    }
    // Reached only for a value none of the cases name, which gives no text.
    return {};
}

QString requestOperationalMode(temla::korvu_sdk::RobotSession &session, bool manual)
{
    using Mode = temla::common_interface::OperationalModeType;
    try {
        auto manage = session.proxy()->getRobotManage();
        // No manage interface means the proxy has no robot to ask.
        if (!manage) {
            return tr("operational mode: not connected");
        }
        const int code = manage->setOperationalMode(manual ? Mode::Manual : Mode::Automatic);
        // The controller's non-zero code is the refusal and is shown to the operator.
        return code == 0 ? QString() : tr("operational mode refused (%1)").arg(code);
    } catch (const std::exception &e) {
        return tr("operational mode failed: %1").arg(QString::fromUtf8(e.what()));
    }
}

}  // namespace pendant
