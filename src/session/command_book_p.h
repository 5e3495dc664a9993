#pragma once

// The session's commands that have not finished: how each is judged against the realtime frames, its
// deadline, and which events end it. Lives on the session thread.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "robot_proxy/robot_session.h"

namespace temla::korvu_sdk::detail
{

// What ends a command besides its own effect.
enum class CommandKind {
    Motion,   // moves and the stop: aborted by a stop of the safety system, stopMotion() and a loss
    Jog,      // as Motion; renewed while held
    Power,    // power and brakes: aborted by a stop of the safety system and a loss
    Program,  // runProgram: aborted by stopProgram() and a loss
    Other     // aborted by a loss only
};

using DonePredicate = std::function<bool(const RobotSnapshot &)>;

// A command and its end, taken out of the book before finished is emitted.
using Finished = std::pair<QPointer<RobotCommand>, CommandResult>;

class CommandBook
{
public:
    using Clock = std::chrono::steady_clock;

    // Commands are children of owner, which deletes the unfinished ones with itself.
    explicit CommandBook(QObject &owner) : owner(owner) {}

    RobotCommand *create(const QString &name);
    // Ends command on the next turn of the event loop, so that the call that made it returns first.
    static void finishLater(RobotCommand *command, const CommandResult &result);
    // Emits each finished signal in order; stops when guard (the session) was destroyed by a receiver.
    static void emitFinished(const std::vector<Finished> &finished, const QPointer<QObject> &guard);

    void add(RobotCommand *command, CommandKind kind, DonePredicate done, Clock::time_point deadline);
    // Replaces the predicate of a pending command (a jog that is let go); false when it is not pending.
    bool redefine(const RobotCommand *command, DonePredicate done);
    bool isPending(const RobotCommand *command) const;
    bool empty() const { return pending.empty(); }

    // The commands the frame ends: a stop of the safety system, their effect, or their deadline.
    std::vector<Finished> judge(const RobotSnapshot &frame, Clock::time_point now);
    // The commands past their deadline.
    std::vector<Finished> expire(Clock::time_point now);
    // Takes the commands whose kind matches, ending them with result.
    std::vector<Finished> take(const std::function<bool(CommandKind)> &which, const CommandResult &result);
    // Takes one command.
    std::vector<Finished> takeOne(const RobotCommand *command, const CommandResult &result);

private:
    struct Pending {
        QPointer<RobotCommand> command;
        CommandKind kind;
        DonePredicate done;
        Clock::time_point deadline;
    };
    template <typename Verdict>
    std::vector<Finished> takeWhere(Verdict &&verdict);

    QObject &owner;
    std::vector<Pending> pending;
};

// The result that ends a command of kind when the frame shows a stop of the safety system; Done (no
// stop) otherwise.
bool abortedBySafety(CommandKind kind, const RobotSnapshot &frame, CommandResult &result);

}  // namespace temla::korvu_sdk::detail
