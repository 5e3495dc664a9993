#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace pendant
{

// The open popups, each acknowledged by the operator or dismissed by the controller, and the log of
// robot messages with their catalogue texts.
class MessagePanel : public QWidget
{
    Q_OBJECT

public:
    explicit MessagePanel(QWidget *parent = nullptr);

    // id: the session's popup id, by which the controller dismisses it.
    void addPopup(int id, int level, const QString &title, const QString &text);
    void dismissPopup(int id);
    void addMessage(int level, const QString &source, const QString &text);
    // A line of the pendant's own (connection, refused command).
    void addNote(const QString &text);

    int popupCount() const;
    QString popupText(int row) const;

private:
    void acknowledgeSelected();

    QListWidget *popups;
    QPushButton *acknowledge;
    QListWidget *log;
};

}  // namespace pendant
