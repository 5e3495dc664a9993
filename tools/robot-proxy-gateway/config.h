#pragma once

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace gateway
{

// The device commands a configuration may allow; nothing else is ever executed.
enum class DeviceCommand { ProgramPause, ProgramResume, ProgramStop, MotionStop, SpeedFraction };

// The command's metric name ("Program/Pause", ...).
const char *commandName(DeviceCommand command);

struct ControllerConfig {
    std::string name;
    std::string host;
    int port = 30000;
    std::string user = "admin";
    // Read from password_file; empty when no file is given. Never logged.
    std::string password;
    // The robot names to publish; empty publishes every robot of the controller.
    std::vector<std::string> robots;
};

struct GatewayConfig {
    std::string broker;
    std::string ca_file;
    std::string broker_user;
    // Read from broker_password_file. Never logged.
    std::string broker_password;
    std::string group;
    std::string node;
    double rate_hz = 10.0;
    double deadband = 1e-4;
    std::set<DeviceCommand> commands;
    std::vector<ControllerConfig> controllers;
};

// A configuration error; key() names the offending key ("controllers[1].port").
class ConfigError : public std::runtime_error
{
public:
    ConfigError(std::string key, const std::string &problem);
    const std::string &key() const { return error_key; }

private:
    std::string error_key;
};

// Parses the JSON text; relative password and CA files are resolved against base_dir and read.
// Throws ConfigError.
GatewayConfig parseConfig(const std::string &text, const std::filesystem::path &base_dir);

// Reads and parses the file. Throws ConfigError (key "--config" when the file cannot be read).
GatewayConfig loadConfig(const std::filesystem::path &file);

}  // namespace gateway
