/*
 * Builds the robot control group: five buttons and a speed slider whose clicks and release are
 * forwarded as request signals, while show() sets the slider, the manual-mode check and each
 * control's enabled state from a RobotView. Speed is an integer from 0 to kSliderSteps on the
 * slider and a fraction from 0 to 1 in the view and in speedRequested, so both directions scale by
 * kSliderSteps.
 */
#include "control_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pendant
{
namespace
{

// Slider resolution: a fraction of 0.37 sits at step 37, and a release at step 37 emits 0.37.
constexpr int kSliderSteps = 100;

// The object name is what findChild and style sheets can address the button by.
QPushButton *button(const QString &text, const char *object_name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(object_name);
    return b;
}

}  // namespace

ControlPanel::ControlPanel(QWidget *parent)
    : QWidget(parent),
      power_on(button(tr("Power on"), "powerOnButton", this)),
      brake_release(button(tr("Release brakes"), "brakeReleaseButton", this)),
      power_off(button(tr("Power off"), "powerOffButton", this)),
      unlock(button(tr("Unlock protective stop"), "unlockButton", this)),
      manual_mode(button(tr("Manual mode"), "manualModeButton", this)),
      speed(new QSlider(Qt::Horizontal, this)),
      speed_label(new QLabel(this))
{
    // Checkable, so the button shows the current mode and its clicked(bool) passes the new checked
    // state on to manualModeRequested.
    manual_mode->setCheckable(true);
    speed->setObjectName("speedSlider");
    speed->setRange(0, kSliderSteps);
    speed_label->setObjectName("speedLabel");
    speed_label->setMinimumWidth(48);

    auto *group = new QGroupBox(tr("Robot"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(power_on, 0, 0);
    grid->addWidget(brake_release, 0, 1);
    grid->addWidget(power_off, 1, 0);
    grid->addWidget(unlock, 1, 1);
    grid->addWidget(manual_mode, 2, 0, 1, 2);
    auto *speed_row = new QHBoxLayout;
    speed_row->addWidget(new QLabel(tr("Speed"), group));
    speed_row->addWidget(speed, 1);
    speed_row->addWidget(speed_label);
    grid->addLayout(speed_row, 3, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);

    connect(power_on, &QPushButton::clicked, this, &ControlPanel::powerOnRequested);
    connect(brake_release, &QPushButton::clicked, this, &ControlPanel::brakeReleaseRequested);
    connect(power_off, &QPushButton::clicked, this, &ControlPanel::powerOffRequested);
    connect(unlock, &QPushButton::clicked, this, &ControlPanel::unlockRequested);
    connect(manual_mode, &QPushButton::clicked, this, &ControlPanel::manualModeRequested);
    // setValue from show() also emits valueChanged, so the label follows the slider whether the
    // operator or the controller moved it.
    connect(speed, &QSlider::valueChanged, this,
            [this](int value) { speed_label->setText(QString("%1 %").arg(value)); });
    // The request goes out only when a drag is released, not at each step, so one drag sends one
    // fraction; a keyboard or wheel change moves the slider without a request.
    connect(speed, &QSlider::sliderReleased, this,
            [this] { emit speedRequested(static_cast<double>(speed->value()) / kSliderSteps); });
}

void ControlPanel::show(const RobotView &view)
{
    // While the operator drags, the slider shows the hand, not the controller.
    if (!speed->isSliderDown()) {
        // Rounds to the nearest step: a fraction of 0.456 gives lround(45.6) = 46.
        speed->setValue(static_cast<int>(std::lround(view.speed_fraction * kSliderSteps)));
    }
    // Checked only for Manual; any other mode unchecks it.
    manual_mode->setChecked(view.operational_mode == temla::common_interface::OperationalModeType::Manual);
    // The enabled rules live in availableCommands; this only copies its answers onto the widgets.
    const CommandAvailability can = availableCommands(view);
    power_on->setEnabled(can.power_on);
    brake_release->setEnabled(can.brake_release);
    power_off->setEnabled(can.power_off);
    unlock->setEnabled(can.unlock);
    manual_mode->setEnabled(can.operational_mode);
    speed->setEnabled(can.speed);
}

}  // namespace pendant
