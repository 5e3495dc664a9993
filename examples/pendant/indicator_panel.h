#pragma once

#include <QWidget>

#include "robot_view.h"

class QLabel;

namespace pendant
{

// Robot, safety and operational mode and the program runtime state, as coloured indicators.
class IndicatorPanel : public QWidget
{
    Q_OBJECT

public:
    explicit IndicatorPanel(QWidget *parent = nullptr);
    void show(const RobotView &view);

private:
    QLabel *robot_mode;
    QLabel *safety_mode;
    QLabel *operational_mode;
    QLabel *runtime_state;
};

}  // namespace pendant
