#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include "quick_session.h"

namespace temla::korvu_sdk::quick
{

/// A list model that follows the RobotSession named by its session property: subclasses connect to the
/// new session in follow() and are told to forget the old one's rows in clear().
class SessionModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(
        temla::korvu_sdk::quick::QuickSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    QuickSession *session() const { return followed; }
    void setSession(QuickSession *session);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    virtual int count() const = 0;

Q_SIGNALS:
    void sessionChanged();
    void countChanged();

protected:
    virtual void follow(RobotSession *session) = 0;
    virtual void clear() = 0;

private:
    QPointer<QuickSession> followed;
};

}  // namespace temla::korvu_sdk::quick
