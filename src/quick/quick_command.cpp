/*
 * Gives QML a one-shot view of a command. It is finished either by its RobotCommand's finished
 * signal or, through finishLater, by a queued call. Its result is reported only once as a map,
 * after which the object deletes itself.
 */
#include "quick_command.h"

#include <QMetaObject>

namespace temla::korvu_sdk::quick
{

QuickCommand::QuickCommand(RobotCommand *command, QObject *parent)
    : QObject(parent), command_name(command->name())
{
    connect(command, &RobotCommand::finished, this, &QuickCommand::finish);
}

QuickCommand::QuickCommand(QString name, QObject *parent) : QObject(parent), command_name(std::move(name)) {}

void QuickCommand::finishLater(const CommandResult &end)
{
    // Queued, so the caller can connect to finished before the result arrives.
    QMetaObject::invokeMethod(
        this, [this, end] { finish(end); }, Qt::QueuedConnection);
}

void QuickCommand::finish(const CommandResult &end)
{
    // A second result, from either path, is ignored.
    if (done) {
        return;
    }
    done = true;
    result = end;
    Q_EMIT finished(
        QVariantMap{{"outcome", static_cast<int>(end.outcome)}, {"code", end.code}, {"text", end.text}});
    // The object deletes itself after its only emission.
    deleteLater();
}

}  // namespace temla::korvu_sdk::quick
