/*
 * Keeps the session's unfinished commands and decides when each one ends. judge runs once per
 * realtime frame and ends commands stopped by the safety system, done by their predicate, or past
 * their deadline. expire, take and takeOne end commands by time, by kind or by identity. Every
 * path goes through takeWhere, which removes the ended entries and returns them. The caller then
 * emits finished through emitFinished, so the book is already consistent before any receiver runs.
 */
#include "command_book_p.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "korvu_sdk/api.h"

namespace temla::korvu_sdk::detail
{

namespace
{

using common_interface::SafetyModeType;
namespace command_result = common_interface::command_result;

QString text(const char *source)
{
    return QCoreApplication::translate("temla::korvu_sdk::RobotSession", source);
}

bool stopsMotion(CommandKind kind)
{
    // Power is included, so power and brake commands abort on a safety stop like moves and jogs
    // do; Program and Other are never ended here.
    return kind == CommandKind::Motion || kind == CommandKind::Jog || kind == CommandKind::Power;
}

}  // namespace

bool abortedBySafety(CommandKind kind, const RobotSnapshot &frame, CommandResult &result)
{
    if (!stopsMotion(kind)) {
        return false;
    }
    // ProtectiveStop, SafeguardStop, Violation and Fault give kSafetyStop, the two emergency stops
    // give kEmergencyStop, and Normal, ReducedMode, Recovery and Undefined leave the command
    // running.
    switch (frame.safety_mode) {
        case SafetyModeType::ProtectiveStop:
        case SafetyModeType::SafeguardStop:
        case SafetyModeType::Violation:
        case SafetyModeType::Fault:
            result = {CommandOutcome::Aborted, command_result::kSafetyStop,
                      text("Stopped by the safety system")};
            return true;
        case SafetyModeType::SystemEmergencyStop:
        case SafetyModeType::RobotEmergencyStop:
            result = {CommandOutcome::Aborted, command_result::kEmergencyStop, text("Emergency stop")};
            return true;
        default:
            return false;
    }
}

RobotCommand *CommandBook::create(const QString &name)
{
    return new RobotCommand(name, &owner);
}

void CommandBook::finishLater(RobotCommand *command, const CommandResult &result)
{
    // The lambda holds its own copy of result; with command as the context object, the queued call
    // is dropped if command is deleted first.
    QMetaObject::invokeMethod(
        command, [command, result] { command->finish(result); }, Qt::QueuedConnection);
}

void CommandBook::emitFinished(const std::vector<Finished> &finished, const QPointer<QObject> &guard)
{
    for (const Finished &entry : finished) {
        // Checked before each entry, since the receiver of an earlier finished may have destroyed
        // the session; the remaining entries are then left unfinished.
        if (guard.isNull()) {
            return;
        }
        // A command deleted after it was taken out is skipped.
        if (!entry.first.isNull()) {
            entry.first->finish(entry.second);
        }
    }
}

void CommandBook::add(RobotCommand *command, CommandKind kind, DonePredicate done, Clock::time_point deadline)
{
    pending.push_back({command, kind, std::move(done), deadline});
}

bool CommandBook::redefine(const RobotCommand *command, DonePredicate done)
{
    for (Pending &entry : pending) {
        if (entry.command == command) {
            entry.done = std::move(done);
            return true;
        }
    }
    return false;
}

bool CommandBook::isPending(const RobotCommand *command) const
{
    return std::any_of(pending.begin(), pending.end(),
                       [command](const Pending &entry) { return entry.command == command; });
}

template <typename Verdict>
std::vector<Finished> CommandBook::takeWhere(Verdict &&verdict)
{
    std::vector<Finished> finished;
    auto kept = pending.begin();
    // Compacts in place: kept entries move down over the taken ones in their original order, and
    // the tail is erased once after the loop.
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        CommandResult result;
        // An entry whose command was deleted is neither kept nor returned, so it leaves the book
        // without a result.
        if (it->command.isNull()) {
            continue;
        }
        if (verdict(*it, result)) {
            finished.emplace_back(it->command, result);
        } else {
            *kept++ = std::move(*it);
        }
    }
    pending.erase(kept, pending.end());
    return finished;
}

std::vector<Finished> CommandBook::judge(const RobotSnapshot &frame, Clock::time_point now)
{
    // Safety is checked first, so a command that took effect in a frame showing a stop ends
    // Aborted; a command done in the same frame its deadline passes ends Done.
    return takeWhere([&](const Pending &entry, CommandResult &result) {
        if (abortedBySafety(entry.kind, frame, result)) {
            return true;
        }
        if (entry.done(frame)) {
            result = {};
            return true;
        }
        if (now >= entry.deadline) {
            result = {CommandOutcome::TimedOut, 0, text("The command did not take effect in time")};
            return true;
        }
        return false;
    });
}

std::vector<Finished> CommandBook::expire(Clock::time_point now)
{
    return takeWhere([&](const Pending &entry, CommandResult &result) {
        // result is filled for every entry but is used only for the entries returned.
        result = {CommandOutcome::TimedOut, 0, text("The command did not take effect in time")};
        return now >= entry.deadline;
    });
}

std::vector<Finished> CommandBook::take(const std::function<bool(CommandKind)> &which,
                                        const CommandResult &result)
{
    return takeWhere([&](const Pending &entry, CommandResult &out) {
        out = result;
        return which(entry.kind);
    });
}

std::vector<Finished> CommandBook::takeOne(const RobotCommand *command, const CommandResult &result)
{
    return takeWhere([&](const Pending &entry, CommandResult &out) {
        out = result;
        return entry.command == command;
    });
}

}  // namespace temla::korvu_sdk::detail
