#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include "quick_session.h"

namespace temla::korvu_sdk::quick
{

// Qt's QML modules of this version describe no model base class to the tools; these do, so that
// qmllint sees the models' own and inherited properties.
struct ForeignAbstractItemModel {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
struct ForeignAbstractListModel {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

/// A list model that follows the RobotSession named by its session property: subclasses connect to the
/// new session in follow() and are told to forget the old one's rows in clear().
class SessionModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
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
