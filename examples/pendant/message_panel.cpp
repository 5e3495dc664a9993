/*
 * Keeps two lists: the open popups, each tagged with the session's popup id, and a log of robot
 * messages and the pendant's own notes, each line stamped with the local time. A popup leaves
 * either through dismissPopup(id) from the controller or through the Acknowledge button, which
 * removes the current row; the button is enabled only while at least one popup is listed.
 */
#include "message_panel.h"

#include <QDateTime>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "state_texts.h"

namespace pendant
{
namespace
{

// The session's id of a popup, for dismissals by the controller.
constexpr int kIdRole = Qt::UserRole;
// The log keeps the newest lines only.
constexpr int kMaxLogLines = 2000;

QString clock()
{
    return QDateTime::currentDateTime().toString("HH:mm:ss");
}

}  // namespace

MessagePanel::MessagePanel(QWidget *parent)
    : QWidget(parent),
      popups(new QListWidget(this)),
      acknowledge(new QPushButton(tr("Acknowledge"), this)),
      log(new QListWidget(this))
{
    popups->setObjectName("popupList");
    acknowledge->setObjectName("acknowledgeButton");
    acknowledge->setEnabled(false);
    log->setObjectName("messageLog");

    auto *popup_group = new QGroupBox(tr("Popups"), this);
    auto *popup_layout = new QVBoxLayout(popup_group);
    popup_layout->addWidget(popups);
    popup_layout->addWidget(acknowledge);
    auto *log_group = new QGroupBox(tr("Messages"), this);
    auto *log_layout = new QVBoxLayout(log_group);
    log_layout->addWidget(log);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(popup_group, 1);
    layout->addWidget(log_group, 2);
    connect(acknowledge, &QPushButton::clicked, this, &MessagePanel::acknowledgeSelected);
}

void MessagePanel::addPopup(int id, int level, const QString &title, const QString &text)
{
    auto *item = new QListWidgetItem(QString("%1  %2: %3").arg(clock(), title, text), popups);
    item->setData(kIdRole, id);
    item->setForeground(levelColour(level));
    // Selecting the new popup makes it the one Acknowledge removes next.
    popups->setCurrentItem(item);
    acknowledge->setEnabled(true);
}

void MessagePanel::dismissPopup(int id)
{
    // Walks backwards, so takeItem does not shift rows still to be checked; every popup with this
    // id is removed, and an unknown id removes nothing.
    for (int row = popups->count() - 1; row >= 0; --row) {
        if (popups->item(row)->data(kIdRole).toInt() == id) {
            delete popups->takeItem(row);
        }
    }
    acknowledge->setEnabled(popups->count() > 0);
}

void MessagePanel::acknowledgeSelected()
{
    // With no current row, the first popup is the one removed.
    const int row = popups->currentRow() >= 0 ? popups->currentRow() : 0;
    delete popups->takeItem(row);
    acknowledge->setEnabled(popups->count() > 0);
}

void MessagePanel::addMessage(int level, const QString &source, const QString &text)
{
    auto *item =
        new QListWidgetItem(QString("%1  [%2] %3: %4").arg(clock(), levelText(level), source, text), log);
    item->setForeground(levelColour(level));
    // Trims the oldest lines from the top, notes included, until kMaxLogLines remain.
    while (log->count() > kMaxLogLines) {
        delete log->takeItem(0);
    }
    log->scrollToBottom();
}

void MessagePanel::addNote(const QString &text)
{
    auto *item = new QListWidgetItem(QString("%1  %2").arg(clock(), text), log);
    item->setForeground(Qt::darkBlue);
    log->scrollToBottom();
}

int MessagePanel::popupCount() const
{
    return popups->count();
}

QString MessagePanel::popupText(int row) const
{
    auto *item = popups->item(row);
    // A row out of range gives an empty string.
    return item ? item->text() : QString();
}

}  // namespace pendant
