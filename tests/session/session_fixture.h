#pragma once

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_proxy.h"
#include "robot_proxy/robot_session.h"
#include "test_support/wait.h"

namespace session_test
{

using namespace std::chrono_literals;
using temla::common_interface::RobotModeType;
using temla::common_interface::SafetyModeType;
using temla::korvu_sdk::CommandOutcome;
using temla::korvu_sdk::CommandResult;
using temla::korvu_sdk::RobotCommand;
using temla::korvu_sdk::RobotSession;
using State = RobotSession::ConnectionState;

// How a command ended, and how often it said so.
struct Watched {
    int finished = 0;
    CommandResult result;
};

inline std::shared_ptr<Watched> watch(RobotCommand *command)
{
    auto watched = std::make_shared<Watched>();
    QObject::connect(command, &RobotCommand::finished, [watched](const CommandResult &result) {
        ++watched->finished;
        watched->result = result;
    });
    return watched;
}

// A simulated controller streaming in real time, with short transitions so that the tests stay fast,
// and a session (not opened) with a quick reconnection back-off.
class SessionTest : public ::testing::Test
{
public:                                          // the tables of cases reach the fixture from lambdas
    static constexpr double kTransition = 0.05;  // s, every mode transition
    static constexpr double kStop = 0.1;         // s, protective and emergency stops

    static std::vector<temla::korvu_sim::RobotModel> robots(int count)
    {
        std::vector<temla::korvu_sim::RobotModel> models;
        for (int i = 0; i < count; ++i) {
            auto robot = temla::korvu_sim::makeDefaultRobot(i);
            robot.timings = {kTransition, kTransition, kTransition, kStop};
            models.push_back(robot);
        }
        return models;
    }

    void startSim(std::vector<temla::korvu_sim::RobotModel> models, int base_port = 0)
    {
        temla::korvu_sim::SimulatorOptions options;
        options.robots = std::move(models);
        options.base_port = base_port;
        sim = std::make_unique<temla::korvu_sim::Simulator>(options);
        sim->start();
    }

    void SetUp() override
    {
        startSim(robots(2));
        session = std::make_unique<RobotSession>();
        // The 100 ms default bound is too tight for a loaded or sanitized test machine.
        session->setRequestTimeout(2000);
        temla::korvu_sdk::ReconnectPolicy policy;
        policy.first_delay = 50ms;
        policy.longest_delay = 400ms;
        session->setReconnectPolicy(policy);
        QObject::connect(session.get(), &RobotSession::stateChanged,
                         [this](RobotSession::ConnectionState state) { states.push_back(state); });
    }

    void TearDown() override
    {
        session.reset();
        sim->stop();
    }

    QString host() const { return QString::fromStdString(sim->host()); }

    void open(int robot = 0) { session->open(host(), sim->basePort(), "admin", "admin", robot); }

    bool reaches(State state, std::chrono::milliseconds timeout = test_support::kWaitTimeout)
    {
        return test_support::waitUntil([&] { return session->state() == state; }, timeout);
    }

    void openReady(int robot = 0)
    {
        open(robot);
        ASSERT_TRUE(reaches(State::Ready)) << session->lastError().toStdString();
    }

    int count(State state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }

    // Waits until the command finished, then lets the event loop run a little longer so that a second
    // finished would show.
    static bool finishes(const std::shared_ptr<Watched> &watched)
    {
        const bool ended = test_support::waitUntil([&] { return watched->finished > 0; });
        test_support::waitUntil([] { return false; }, 50ms);
        return ended;
    }

    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::unique_ptr<RobotSession> session;
    std::vector<State> states;
};

}  // namespace session_test
