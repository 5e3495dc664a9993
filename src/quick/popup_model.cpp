/*
 * Keeps a session's open popups as a list model for QML, in the order they were raised. raise
 * appends a row, and acknowledge removes one by id. acknowledge serves both the operator and the
 * session's popupDismissed signal. Every popup is dropped whenever the session's state becomes
 * anything but Ready.
 */
#include "popup_model.h"

#include <algorithm>

namespace temla::korvu_sdk::quick
{

QVariant PopupModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Popup &popup = popups[static_cast<std::size_t>(index.row())];
    switch (role) {
        case PopupIdRole:
            return popup.id;
        case LevelRole:
            return popup.level;
        case TitleRole:
            return popup.title;
        case TextRole:
        case Qt::DisplayRole:
            return popup.text;
        default:
            return {};
    }
}

QHash<int, QByteArray> PopupModel::roleNames() const
{
    return {{PopupIdRole, "popupId"}, {LevelRole, "level"}, {TitleRole, "title"}, {TextRole, "text"}};
}

bool PopupModel::acknowledge(int popup_id)
{
    // Only the first popup with a matching id is removed; another with the same id stays open.
    const auto found =
        std::find_if(popups.begin(), popups.end(), [popup_id](const Popup &p) { return p.id == popup_id; });
    if (found == popups.end()) {
        return false;
    }
    const int row = static_cast<int>(found - popups.begin());
    beginRemoveRows({}, row, row);
    popups.erase(found);
    endRemoveRows();
    Q_EMIT countChanged();
    return true;
}

QVariantMap PopupModel::get(int row) const
{
    if (row < 0 || row >= count()) {
        return {};
    }
    const Popup &popup = popups[static_cast<std::size_t>(row)];
    return {{"popupId", popup.id}, {"level", popup.level}, {"title", popup.title}, {"text", popup.text}};
}

void PopupModel::follow(RobotSession *session)
{
    connect(session, &RobotSession::popupRaised, this, &PopupModel::raise);
    // A dismissal from the controller goes through the same removal, and the returned bool is
    // ignored for it.
    connect(session, &RobotSession::popupDismissed, this, &PopupModel::acknowledge);
    connect(session, &RobotSession::stateChanged, this, &PopupModel::onStateChanged);
}

void PopupModel::clear()
{
    // An empty model is not reset and emits no countChanged.
    if (popups.empty()) {
        return;
    }
    beginResetModel();
    popups.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void PopupModel::raise(int id, int level, const QString &title, const QString &text)
{
    // New popups are appended after the existing rows, which keeps the list oldest first.
    const int row = count();
    beginInsertRows({}, row, row);
    popups.push_back(Popup{id, level, title, text});
    endInsertRows();
    Q_EMIT countChanged();
}

void PopupModel::onStateChanged(RobotSession::ConnectionState state)
{
    // Every state other than Ready clears all popups.
    if (state != RobotSession::ConnectionState::Ready) {
        clear();
    }
}

}  // namespace temla::korvu_sdk::quick
