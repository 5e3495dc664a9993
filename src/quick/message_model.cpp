/*
 * Collects session messages in arrived, oldest first, and moves them in batches into kept (all
 * within the bound) and shown (those passing the level filter), both newest first. A batch is
 * moved by flush, which runs when the single-shot timer fires or, with updateInterval at 0, on the
 * session's next snapshot. rebuild recomputes shown from kept whenever the filter, the bound or
 * the contents change. All three containers are trimmed to maximumRows.
 */
#include "message_model.h"

namespace temla::korvu_sdk::quick
{

RobotMessageModel::RobotMessageModel(QObject *parent) : SessionModel(parent)
{
    // add starts the timer only while it is idle, so the first message of a batch sets the
    // deadline for the whole batch.
    flush_timer.setSingleShot(true);
    connect(&flush_timer, &QTimer::timeout, this, &RobotMessageModel::flush);
}

QVariant RobotMessageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Message &message = shown[static_cast<std::size_t>(index.row())];
    switch (role) {
        case TimeRole:
            // The stored milliseconds become a QDateTime only here, when a view asks for them.
            return QDateTime::fromMSecsSinceEpoch(message.time);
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
    // Since kept is newest first, popping from the back drops the oldest messages.
    while (kept.size() > static_cast<std::size_t>(maximum_rows)) {
        kept.pop_back();
    }
    rebuild();
    Q_EMIT maximumRowsChanged();
}

void RobotMessageModel::setUpdateInterval(int interval_ms)
{
    if (interval_ms < 0 || interval_ms == update_interval) {
        return;
    }
    update_interval = interval_ms;
    Q_EMIT updateIntervalChanged();
}

void RobotMessageModel::clearMessages()
{
    arrived.clear();
    kept.clear();
    rebuild();
}

void RobotMessageModel::follow(RobotSession *session)
{
    connect(session, &RobotSession::messageReceived, this, &RobotMessageModel::add);
    // With the new values, so that the views update once for both.
    connect(session, &RobotSession::snapshotChanged, this, [this] {
        // When an interval is set, snapshots do not flush; only the timer does.
        if (update_interval == 0) {
            flush();
        }
    });
}

void RobotMessageModel::add(int level, int code, const QString &source, const QString &text)
{
    arrived.push_back(Message{QDateTime::currentMSecsSinceEpoch(), level, code, source, text});
    // arrived is bounded too: with 1000 rows, the 1001st unflushed message pushes out the oldest.
    if (arrived.size() > static_cast<std::size_t>(maximum_rows)) {
        arrived.erase(arrived.begin());
    }
    if (!flush_timer.isActive()) {
        const double rate = session() ? session()->displayRate() : RobotSession::kDefaultDisplayRate;
        // With no interval, the period is one display period, truncated: a rate of 30 gives 1000.0
        // / 30 = 33.3, which becomes 33 ms.
        flush_timer.start(update_interval > 0 ? update_interval : static_cast<int>(1000.0 / rate));
    }
}

void RobotMessageModel::flush()
{
    flush_timer.stop();
    if (arrived.empty()) {
        return;
    }
    const auto bound = static_cast<std::size_t>(maximum_rows);
    std::vector<Message> passing;
    // Each message is copied into passing before it is moved into kept. Because arrived is oldest
    // first, pushing to the front leaves kept newest first.
    for (auto &message : arrived) {
        if (message.level >= minimum_level) {
            passing.push_back(message);
        }
        kept.push_front(std::move(message));
    }
    arrived.clear();
    while (kept.size() > bound) {
        kept.pop_back();
    }
    // When nothing passes the filter, kept still changes, but the views are not touched.
    if (passing.empty()) {
        return;
    }
    const int before = count();
    // Pushing the oldest-first batch to the front puts the newest message at row 0, matching the
    // inserted rows 0 to n-1.
    beginInsertRows({}, 0, static_cast<int>(passing.size()) - 1);
    for (auto &message : passing) {
        shown.push_front(std::move(message));
    }
    endInsertRows();
    if (shown.size() > bound) {
        // Example: a bound of 1000, 998 shown and 5 inserted removes rows 1000 to 1002.
        beginRemoveRows({}, maximum_rows, static_cast<int>(shown.size()) - 1);
        shown.resize(bound);
        endRemoveRows();
    }
    // A full model that inserts 5 and removes 5 keeps its count, so countChanged is not emitted.
    if (count() != before) {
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
