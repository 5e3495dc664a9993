#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "korvu_sim/simulator.h"

/// The simulated controller of the Qt Quick tests, driven from QML (context property "simulator").
class SimulatorControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host CONSTANT)
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(QString pendantDir READ pendantDir CONSTANT)

public:
    explicit SimulatorControl(QObject *parent = nullptr);
    ~SimulatorControl() override;

    QString host() const;
    int port() const;
    QString pendantDir() const;

    Q_INVOKABLE void setRobotMode(int robot, int mode);
    Q_INVOKABLE void protectiveStop(int robot);
    Q_INVOKABLE double jointPosition(int robot, int joint) const;
    /// Whether the arm stands still within timeout_ms.
    Q_INVOKABLE bool waitForSteady(int robot, int timeout_ms) const;
    Q_INVOKABLE void injectMessage(int code, int level, const QString &source, const QStringList &args);
    Q_INVOKABLE void dropConnections();
    /// The scripts the controller received, oldest first.
    Q_INVOKABLE QStringList receivedScripts() const;

private:
    std::unique_ptr<temla::korvu_sim::Simulator> sim;
};
