#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <deque>
#include <vector>

#include "session_model.h"

namespace temla::korvu_sdk::quick
{

/// The robot messages of a RobotSession, newest first, with their translated texts. It keeps at most
/// maximumRows messages (the oldest dropped) and shows those of level minimumLevel or above. Messages
/// are added together with the session's next new values, or one period of its display rate after the
/// first of them arrived: a flood of messages costs the views at most one update per display period,
/// in step with the property notifications. With updateInterval set, they are added at most that often
/// instead.
class RobotMessageModel : public temla::korvu_sdk::quick::SessionModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int minimumLevel READ minimumLevel WRITE setMinimumLevel NOTIFY minimumLevelChanged)
    Q_PROPERTY(int maximumRows READ maximumRows WRITE setMaximumRows NOTIFY maximumRowsChanged)
    Q_PROPERTY(int updateInterval READ updateInterval WRITE setUpdateInterval NOTIFY updateIntervalChanged)

public:
    /// The roles: time (when the message arrived), level, code, source and text.
    enum Role { TimeRole = Qt::UserRole + 1, LevelRole, CodeRole, SourceRole, TextRole };
    Q_ENUM(Role)
    static constexpr int kDefaultMaximumRows = 1000;

    explicit RobotMessageModel(QObject *parent = nullptr);

    int count() const override { return static_cast<int>(shown.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int minimumLevel() const { return minimum_level; }
    void setMinimumLevel(int level);
    int maximumRows() const { return maximum_rows; }
    /// Values below 1 are ignored.
    void setMaximumRows(int rows);
    int updateInterval() const { return update_interval; }
    /// Milliseconds between two additions of rows; 0 (the default) follows the display rate. Negative
    /// values are ignored.
    void setUpdateInterval(int interval_ms);
    /// Forgets every message.
    Q_INVOKABLE void clearMessages();

Q_SIGNALS:
    void minimumLevelChanged();
    void maximumRowsChanged();
    void updateIntervalChanged();

protected:
    void follow(RobotSession *session) override;
    void clear() override { clearMessages(); }

private:
    struct Message {
        qint64 time = 0;  // ms since the epoch, made a QDateTime only when a view asks
        int level = 0;
        int code = 0;
        QString source;
        QString text;
    };

    void add(int level, int code, const QString &source, const QString &text);
    void flush();
    void rebuild();

    std::deque<Message> kept;      // every message within the bound, newest first
    std::deque<Message> shown;     // those passing the filter, newest first
    std::vector<Message> arrived;  // not yet added, oldest first
    QTimer flush_timer;
    int minimum_level = 0;
    int maximum_rows = kDefaultMaximumRows;
    int update_interval = 0;
};

}  // namespace temla::korvu_sdk::quick
