#include "message_model.h"

namespace temla::korvu_sdk::quick
{

QVariant RobotMessageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Message &message = shown[static_cast<std::size_t>(index.row())];
    switch (role) {
        case TimeRole:
            return message.time;
        case LevelRole:
            return message.level;
        case CodeRole:
            return message.code;
        case SourceRole:
            return message.source;
        case TextRole:
        case Qt::DisplayRole:
            return message.text;
        default:
            return {};
    }
}

QHash<int, QByteArray> RobotMessageModel::roleNames() const
{
    return {{TimeRole, "time"},
            {LevelRole, "level"},
            {CodeRole, "code"},
            {SourceRole, "source"},
            {TextRole, "text"}};
}

void RobotMessageModel::setMinimumLevel(int level)
{
    if (level == minimum_level) {
        return;
    }
    minimum_level = level;
    rebuild();
    Q_EMIT minimumLevelChanged();
}

void RobotMessageModel::setMaximumRows(int rows)
{
    if (rows < 1 || rows == maximum_rows) {
        return;
    }
    maximum_rows = rows;
    while (kept.size() > static_cast<std::size_t>(maximum_rows)) {
        kept.pop_back();
    }
    rebuild();
    Q_EMIT maximumRowsChanged();
}

void RobotMessageModel::clearMessages()
{
    kept.clear();
    rebuild();
}

void RobotMessageModel::follow(RobotSession *session)
{
    connect(session, &RobotSession::messageReceived, this, &RobotMessageModel::add);
}

void RobotMessageModel::add(int level, int code, const QString &source, const QString &text)
{
    Message message{QDateTime::currentDateTime(), level, code, source, text};
    const auto bound = static_cast<std::size_t>(maximum_rows);
    kept.push_front(message);
    if (kept.size() > bound) {
        kept.pop_back();
    }
    if (level < minimum_level) {
        return;
    }
    beginInsertRows({}, 0, 0);
    shown.push_front(std::move(message));
    endInsertRows();
    if (shown.size() > bound) {
        const int last = static_cast<int>(shown.size()) - 1;
        beginRemoveRows({}, last, last);
        shown.pop_back();
        endRemoveRows();
    } else {
        Q_EMIT countChanged();
    }
}

void RobotMessageModel::rebuild()
{
    const int before = count();
    beginResetModel();
    shown.clear();
    for (const auto &message : kept) {
        if (message.level >= minimum_level) {
            shown.push_back(message);
        }
    }
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

}  // namespace temla::korvu_sdk::quick
