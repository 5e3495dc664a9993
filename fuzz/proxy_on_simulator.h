#pragma once

// The fixture of the targets that drive robot-message batches through a proxy: a simulator with two
// robots and a proxy logged in to it with its first robot selected (so that sources resolve to robot
// records), and the dispatch of one batch.
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "korvu_sdk/input_parser.h"
#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_proxy.h"

namespace fuzz_input
{

struct ProxyOnSimulator {
    // prepare runs on the proxy before it connects.
    explicit ProxyOnSimulator(const std::function<void(temla::korvu_sdk::RobotProxy &)> &prepare = {})
    {
        temla::korvu_sim::SimulatorOptions options;
        options.robot_count = 2;
        options.manual_stepping = true;
        sim = std::make_unique<temla::korvu_sim::Simulator>(options);
        sim->start();
        proxy = std::make_unique<temla::korvu_sdk::RobotProxy>();
        proxy->getRpcClient()->setRequestTimeout(5000);
        if (prepare) {
            prepare(*proxy);
        }
        if (proxy->connect(QString::fromStdString(sim->host()), sim->basePort()) != 0 ||
            proxy->login("admin", "admin") != 0 || proxy->selectRobot(0) != 0) {
            std::abort();
        }
    }

    // Runs the batch through the proxy's robot-message handlers; only the unknown-code report may
    // leave them.
    void dispatch(std::vector<temla::common_interface::RobotMsg> batch)
    {
        using temla::korvu_sdk::InputParser;
        InputParser parser({InputParser::Value(std::move(batch))});
        try {
            proxy->robotMessageCallback(parser);
        } catch (const temla::common_interface::KorvuException &e) {
            if (e.code() != -8) {
                std::abort();
            }
        }
    }

    int argc = 1;
    char name[5] = "fuzz";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::unique_ptr<temla::korvu_sdk::RobotProxy> proxy;
};

}  // namespace fuzz_input
