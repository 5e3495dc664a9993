#pragma once

#include <QWidget>

#include "robot_view.h"

class QLabel;
class QPushButton;
class QSlider;

namespace pendant
{

// Power, brakes, protective-stop unlock, operational mode and the speed slider. The buttons only
// ask; the window sends the commands.
class ControlPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ControlPanel(QWidget *parent = nullptr);
    // Shows the view and enables only the commands the robot can take now.
    void show(const RobotView &view);

Q_SIGNALS:
    void powerOnRequested();
    void brakeReleaseRequested();
    void powerOffRequested();
    void unlockRequested();
    void manualModeRequested(bool manual);
    // 0 to 1, when the operator lets go of the slider.
    void speedRequested(double fraction);

private:
    QPushButton *power_on;
    QPushButton *brake_release;
    QPushButton *power_off;
    QPushButton *unlock;
    QPushButton *manual_mode;
    QSlider *speed;
    QLabel *speed_label;
};

}  // namespace pendant
