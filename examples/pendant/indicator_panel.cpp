/*
 * Shows four state values of a RobotView as labels with coloured backgrounds, each text and colour
 * taken from state_texts. The constructor lays the labels out in a form, and every show() call
 * repaints all four.
 */
#include "indicator_panel.h"

#include <QFormLayout>
#include <QLabel>

#include "state_texts.h"

namespace pendant
{
namespace
{

// Operational mode and runtime state have no colour of their own and sit on this grey.
const QColor kNeutralColour(0xe0, 0xe0, 0xe0);
// Darker than the neutral grey, so stale indicators stand apart even on the two neutral rows.
const QColor kStaleColour(0xb0, 0xb0, 0xb0);

QLabel *indicator(const char *object_name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(140);
    label->setAutoFillBackground(true);
    return label;
}

void setIndicator(QLabel *label, const QString &text, const QColor &colour)
{
    label->setText(text);
    // The colour goes in through a style sheet, which replaces the label's previous one on each
    // call.
    label->setStyleSheet(
        QString("QLabel { background: %1; border-radius: 3px; padding: 2px 6px; }").arg(colour.name()));
}

}  // namespace

IndicatorPanel::IndicatorPanel(QWidget *parent)
    : QWidget(parent),
      robot_mode(indicator("robotModeIndicator", this)),
      safety_mode(indicator("safetyModeIndicator", this)),
      operational_mode(indicator("operationalModeIndicator", this)),
      runtime_state(indicator("runtimeStateIndicator", this))
{
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Robot mode"), robot_mode);
    layout->addRow(tr("Safety"), safety_mode);
    layout->addRow(tr("Operational mode"), operational_mode);
    layout->addRow(tr("Program"), runtime_state);
}

void IndicatorPanel::show(const RobotView &view)
{
    // Stale values keep their text on the colour of no information.
    const auto colour = [&](const QColor &live) { return view.stale ? kStaleColour : live; };
    // Robot and safety mode take their colour from the value itself, which kStaleColour replaces
    // while the view is stale.
    setIndicator(robot_mode, robotModeText(view.robot_mode), colour(robotModeColour(view.robot_mode)));
    setIndicator(safety_mode, safetyModeText(view.safety_mode), colour(safetyModeColour(view.safety_mode)));
    setIndicator(operational_mode, operationalModeText(view.operational_mode), colour(kNeutralColour));
    setIndicator(runtime_state, runtimeStateText(view.runtime_state), colour(kNeutralColour));
}

}  // namespace pendant
