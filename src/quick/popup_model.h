#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>

#include <vector>

#include "session_model.h"

namespace temla::korvu_sdk::quick
{

/// The open popups of a RobotSession, oldest first. A popup leaves when the operator acknowledges it,
/// when the controller dismisses it, and with every other when the session loses its connection or
/// closes (the controller raises what still holds again).
class PopupModel : public temla::korvu_sdk::quick::SessionModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    /// The roles: popupId (for acknowledge), level, title and text.
    enum Role { PopupIdRole = Qt::UserRole + 1, LevelRole, TitleRole, TextRole };
    Q_ENUM(Role)

    using SessionModel::SessionModel;

    int count() const override { return static_cast<int>(popups.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Removes the popup popup_id; false when it is not open.
    Q_INVOKABLE bool acknowledge(int popup_id);
    /// The row's values as {popupId, level, title, text}; empty for a row that does not exist.
    Q_INVOKABLE QVariantMap get(int row) const;

protected:
    void follow(RobotSession *session) override;
    void clear() override;

private:
    struct Popup {
        int id = 0;
        int level = 0;
        QString title;
        QString text;
    };

    void raise(int id, int level, const QString &title, const QString &text);
    void onStateChanged(RobotSession::ConnectionState state);

    std::vector<Popup> popups;
};

}  // namespace temla::korvu_sdk::quick
