#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "robot_proxy/robot_session.h"

namespace temla::korvu_sdk::quick
{

/// A command for QML: it follows one command of the session (or one the QML session ran itself) and
/// emits finished(result) once, with result {outcome, code, text}. The QML session owns it and deletes
/// it after finished; a handler that needs the result later copies it.
class QuickCommand : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RobotCommand)
    QML_UNCREATABLE("RobotCommand objects are returned by the commands of RobotSession")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool done READ isDone NOTIFY finished)
    Q_PROPERTY(Outcome outcome READ outcome NOTIFY finished)
    Q_PROPERTY(int code READ code NOTIFY finished)
    Q_PROPERTY(QString text READ text NOTIFY finished)

public:
    /// How a command ended (CommandOutcome).
    enum Outcome { Done, Refused, Aborted, TimedOut };
    Q_ENUM(Outcome)

    /// Follows command, which the session owns.
    QuickCommand(RobotCommand *command, QObject *parent);
    /// A command of the QML session itself, ended by finishLater().
    QuickCommand(QString name, QObject *parent);

    QString name() const { return command_name; }
    bool isDone() const { return done; }
    Outcome outcome() const { return static_cast<Outcome>(result.outcome); }
    int code() const { return result.code; }
    QString text() const { return result.text; }

    /// Ends the command with result once the caller has returned (queued), as the session's commands do.
    void finishLater(const CommandResult &result);

Q_SIGNALS:
    /// The command ended; result has outcome (RobotCommand.Done, ...), code and text.
    void finished(const QVariantMap &result);

private:
    void finish(const CommandResult &end);

    QString command_name;
    CommandResult result;
    bool done = false;
};

}  // namespace temla::korvu_sdk::quick
