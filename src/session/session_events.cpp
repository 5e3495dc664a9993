// What the session reports from the stream and the robot messages: the change signals, the messages
// and the popups.
#include <QCoreApplication>

#include "korvu_protocol/message_codes.h"
#include "session_core_p.h"

namespace temla::korvu_sdk::detail
{

// A receiver may destroy the session, so the guard is checked before each emission and the
// remaining changes are dropped once it clears.
void SessionCore::emitChanges(const std::vector<FeedChange> &changes, const QPointer<RobotSession> &guard)
{
    using Kind = FeedChange::Kind;
    for (const FeedChange &change : changes) {
        if (guard.isNull()) {
            return;
        }
        switch (change.kind) {
            case Kind::RobotMode:
                // The feed carries the mode as a plain integer in value, and it is cast back to
                // the SDK's enum here.
                emit q.robotModeChanged(static_cast<common_interface::RobotModeType>(change.value));
                break;
            case Kind::SafetyMode:
                emit q.safetyModeChanged(static_cast<common_interface::SafetyModeType>(change.value));
                break;
            case Kind::OperationalMode:
                emit q.operationalModeChanged(
                    static_cast<common_interface::OperationalModeType>(change.value));
                break;
            case Kind::RuntimeState:
                emit q.runtimeStateChanged(static_cast<common_interface::RuntimeState>(change.value));
                break;
            case Kind::ProgramLine:
                emit q.programLineChanged(change.value);
                break;
            case Kind::SpeedFraction:
                emit q.speedFractionChanged(change.fraction);
                break;
            case Kind::Inputs:
                // Input and output changes carry the bank, its current bits and a mask of the bits
                // that changed.
                emit q.digitalInputsChanged(change.bank, change.bits, change.changed);
                break;
            case Kind::Outputs:
                emit q.digitalOutputsChanged(change.bank, change.bits, change.changed);
                break;
        }
    }
}

void SessionCore::messageArrived(int robot, const QString &source, int level, int code, const QString &text)
{
    // Messages from another robot, or from any robot while none is selected, are dropped.
    if (robot != robot_index || robot < 0) {
        return;
    }
    QPointer<RobotSession> guard(&q);
    emit q.messageReceived(level, code, source, text);
    // A collision stops the arm until the operator unlocks the protective stop: the proxy reports it by
    // a signal of its own instead of a popup, so the session raises one.
    if (code == static_cast<int>(korvu_protocol::MessageCode::RobotCollision) && !guard.isNull()) {
        raisePopup(level, source, text);
    }
}

void SessionCore::popupArrived(int robot, int level, const QString &title, const QString &text)
{
    if (robot == robot_index && robot >= 0) {
        raisePopup(level, title, text);
    }
}

void SessionCore::raisePopup(int level, const QString &title, const QString &text)
{
    // Ids start at 1, rise by one with each popup and are never reused within the session.
    const int id = next_popup_id++;
    // The title is kept because dismissal by source matches it against this title.
    open_popups.emplace(id, title);
    emit q.popupRaised(id, level, title, text);
}

void SessionCore::popupsDismissed(const QString &source)
{
    std::vector<int> ids;
    // Every popup with a matching title is removed before any signal goes out, so receivers
    // already find it gone.
    for (auto it = open_popups.begin(); it != open_popups.end();) {
        if (it->second == source) {
            ids.push_back(it->first);
            it = open_popups.erase(it);
        } else {
            ++it;
        }
    }
    QPointer<RobotSession> guard(&q);
    for (int id : ids) {
        if (guard.isNull()) {
            return;
        }
        emit q.popupDismissed(id);
    }
}

void SessionCore::popupDismissedById(int id)
{
    // An unknown or already dismissed id emits nothing.
    if (open_popups.erase(id) > 0) {
        emit q.popupDismissed(id);
    }
}

}  // namespace temla::korvu_sdk::detail
