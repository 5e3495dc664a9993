/*
 * Turns the gateway's JSON configuration into a GatewayConfig and reports every problem as a
 * ConfigError that names the offending key path. parseConfig reads the top-level object through an
 * ObjectReader: first the broker settings, then group, node, rate, deadband, the command
 * allow-list and the controllers, each controller through its own reader. Each reader ends with
 * rejectUnknown once all its reads are done, so misspelt keys are caught at every level. Relative
 * secret and CA file paths resolve against the configuration file's directory. kCommandNames is
 * the one table that maps commands to their metric names, both for parsing and for commandName.
 */
#include "config.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace gateway
{
namespace
{

using nlohmann::json;

constexpr int kMaxBasePort = 65535 - 10;  // the highest server of a controller sits at base + 10
// Upper limit of rate_hz, and so a tick interval of at least 1 ms.
constexpr double kMaxRateHz = 1000.0;
// Pairs each DeviceCommand with its Sparkplug metric name; all five enumerators are listed, so
// commandName finds every one.
constexpr std::array<std::pair<DeviceCommand, const char *>, 5> kCommandNames{{
    {DeviceCommand::ProgramPause, "Program/Pause"},
    {DeviceCommand::ProgramResume, "Program/Resume"},
    {DeviceCommand::ProgramStop, "Program/Stop"},
    {DeviceCommand::MotionStop, "Motion/Stop"},
    {DeviceCommand::SpeedFraction, "Speed/Fraction"},
}};

// Walks one JSON object: every key must be taken exactly by one of the reads below, so that a
// misspelt key is an error instead of a silently ignored setting.
class ObjectReader
{
public:
    // path is the dotted prefix used in error keys, and it is empty for the top level.
    ObjectReader(const json &object, std::string path) : object(object), path(std::move(path))
    {
        if (!object.is_object()) {
            throw ConfigError(this->path.empty() ? "(top level)" : this->path, "must be a JSON object");
        }
    }

    // For example, path "controllers[1]" and name "port" give "controllers[1].port".
    std::string key(const std::string &name) const { return path.empty() ? name : path + "." + name; }

    const json *find(const std::string &name)
    {
        // The name is marked as taken even when it is absent, so each key that a read asked for
        // passes rejectUnknown.
        taken.insert(name);
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }

    // The fallback is returned only when the key is absent; a present but empty string is an
    // error, so an optional key cannot be set to "".
    std::string string(const std::string &name, bool required, std::string fallback = {})
    {
        const json *value = find(name);
        if (value == nullptr) {
            if (required) {
                throw ConfigError(key(name), "is missing");
            }
            return fallback;
        }
        if (!value->is_string() || value->get<std::string>().empty()) {
            throw ConfigError(key(name), "must be a non-empty string");
        }
        return value->get<std::string>();
    }

    double number(const std::string &name, double fallback)
    {
        const json *value = find(name);
        if (value == nullptr) {
            return fallback;
        }
        if (!value->is_number()) {
            throw ConfigError(key(name), "must be a number");
        }
        // get<double> also accepts JSON integers, so 30000 and 30000.0 read the same.
        return value->get<double>();
    }

    // Call after every read: names the first key nobody asked for.
    void rejectUnknown() const
    {
        // Checks only this object's own keys; nested objects are checked by their own readers.
        for (const auto &item : object.items()) {
            if (taken.count(item.key()) == 0) {
                throw ConfigError(key(item.key()), "is not a known key");
            }
        }
    }

private:
    const json &object;
    std::string path;
    std::set<std::string> taken;
};

std::string readSecret(const std::filesystem::path &base_dir, const std::string &file, const std::string &key)
{
    std::filesystem::path path(file);
    if (path.is_relative()) {
        // A relative secret path is taken from the configuration's directory, not from the working
        // directory.
        path = base_dir / path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ConfigError(key, "cannot read " + path.string());
    }
    // Read in binary mode so the bytes arrive without newline translation; only the trailing CR
    // and LF are stripped below.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Files written by editors and echo end in a newline that is no part of the password.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Sparkplug forbids these in group, node and device ids (they are MQTT topic syntax).
void checkIdentifier(const std::string &value, const std::string &key)
{
    if (value.find_first_of("+/#") != std::string::npos) {
        throw ConfigError(key, "must not contain '+', '/' or '#'");
    }
}

void readBroker(ObjectReader &top, GatewayConfig &config, const std::filesystem::path &base_dir)
{
    config.broker = top.string("broker", true);
    // rfind with position 0 tests a prefix: it can only match at the start.
    const bool tls = config.broker.rfind("ssl://", 0) == 0;
    if (!tls && config.broker.rfind("tcp://", 0) != 0) {
        throw ConfigError("broker", "must start with tcp:// or ssl://");
    }
    config.ca_file = top.string("ca_file", false);
    if (!config.ca_file.empty()) {
        if (!tls) {
            throw ConfigError("ca_file", "is only used with an ssl:// broker");
        }
        std::filesystem::path path(config.ca_file);
        // The resolved path is stored, so later users of ca_file do not depend on the working
        // directory.
        config.ca_file = (path.is_relative() ? base_dir / path : path).string();
        // Opening the file only proves that it can be read; its contents are not checked here.
        if (!std::ifstream(config.ca_file)) {
            throw ConfigError("ca_file", "cannot read " + config.ca_file);
        }
    }
    config.broker_user = top.string("broker_user", false);
    const std::string password_file = top.string("broker_password_file", false);
    if (!password_file.empty()) {
        // broker_password stays empty when no password file is given.
        config.broker_password = readSecret(base_dir, password_file, "broker_password_file");
    }
}

std::set<DeviceCommand> readCommands(ObjectReader &top)
{
    std::set<DeviceCommand> commands;
    const json *list = top.find("commands");
    if (list == nullptr) {
        return commands;
    }
    if (!list->is_array()) {
        throw ConfigError("commands", "must be a list of command names");
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json &item = (*list)[i];
        const std::string key = "commands[" + std::to_string(i) + "]";
        // A non-string item matches no entry and gets the same error; a repeated name collapses
        // into the set.
        const auto known = std::find_if(kCommandNames.begin(), kCommandNames.end(), [&](const auto &entry) {
            return item.is_string() && item.get<std::string>() == entry.second;
        });
        if (known == kCommandNames.end()) {
            throw ConfigError(key,
                              "must be one of Program/Pause, Program/Resume, Program/Stop, Motion/Stop, "
                              "Speed/Fraction");
        }
        commands.insert(known->first);
    }
    return commands;
}

std::vector<std::string> readRobots(ObjectReader &entry)
{
    std::vector<std::string> robots;
    const json *list = entry.find("robots");
    if (list == nullptr) {
        return robots;
    }
    // An empty list is an error, because leaving the key out is how all robots are selected.
    if (!list->is_array() || list->empty()) {
        throw ConfigError(entry.key("robots"),
                          "must be a non-empty list of robot names (leave it out for all)");
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json &item = (*list)[i];
        if (!item.is_string() || item.get<std::string>().empty()) {
            throw ConfigError(entry.key("robots") + "[" + std::to_string(i) + "]",
                              "must be a non-empty string");
        }
        robots.push_back(item.get<std::string>());
    }
    return robots;
}

ControllerConfig readController(const json &item, const std::string &path,
                                const std::filesystem::path &base_dir)
{
    ObjectReader entry(item, path);
    ControllerConfig controller;
    controller.name = entry.string("name", true);
    controller.host = entry.string("host", true);
    // The fallback is the default port 30000; 30000.5, 0 and 65526 are all refused by the check
    // below.
    const double port = entry.number("port", controller.port);
    if (port != std::floor(port) || port < 1 || port > kMaxBasePort) {
        throw ConfigError(entry.key("port"),
                          "must be a whole number from 1 to " + std::to_string(kMaxBasePort));
    }
    controller.port = static_cast<int>(port);
    // Keeps the default user "admin" when the key is absent.
    controller.user = entry.string("user", false, controller.user);
    const std::string password_file = entry.string("password_file", false);
    if (!password_file.empty()) {
        controller.password = readSecret(base_dir, password_file, entry.key("password_file"));
    }
    controller.robots = readRobots(entry);
    // Runs after every read of this entry, including robots, so that only the truly unknown keys
    // remain.
    entry.rejectUnknown();
    return controller;
}

std::vector<ControllerConfig> readControllers(ObjectReader &top, const std::filesystem::path &base_dir)
{
    const json *list = top.find("controllers");
    if (list == nullptr) {
        throw ConfigError("controllers", "is missing");
    }
    if (!list->is_array() || list->empty()) {
        throw ConfigError("controllers", "must be a non-empty list");
    }
    std::vector<ControllerConfig> controllers;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string path = "controllers[" + std::to_string(i) + "]";
        controllers.push_back(readController((*list)[i], path, base_dir));
        // A duplicate name is found after its entry is read, and the error points at the later
        // entry's name.
        if (!names.insert(controllers.back().name).second) {
            throw ConfigError(path + ".name", "\"" + controllers.back().name + "\" is used twice");
        }
    }
    return controllers;
}

}  // namespace

const char *commandName(DeviceCommand command)
{
    for (const auto &[value, name] : kCommandNames) {
        if (value == command) {
            return name;
        }
    }
    // Reached only for a value outside the table's five commands.
    return "";
}

ConfigError::ConfigError(std::string key, const std::string &problem)
    : std::runtime_error(key + ": " + problem), error_key(std::move(key))
{
}

GatewayConfig parseConfig(const std::string &text, const std::filesystem::path &base_dir)
{
    json document;
    try {
        // A syntax error becomes a ConfigError under the key "(document)", so callers handle a
        // single exception type.
        document = json::parse(text);
    } catch (const json::parse_error &e) {
        throw ConfigError("(document)", std::string("is not valid JSON: ") + e.what());
    }
    ObjectReader top(document, "");
    GatewayConfig config;
    readBroker(top, config, base_dir);
    config.group = top.string("group", true);
    checkIdentifier(config.group, "group");
    config.node = top.string("node", true);
    checkIdentifier(config.node, "node");
    config.rate_hz = top.number("rate_hz", config.rate_hz);
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(config.rate_hz > 0.0) || config.rate_hz > kMaxRateHz) {
        throw ConfigError("rate_hz", "must be above 0 and at most 1000");
    }
    config.deadband = top.number("deadband", config.deadband);
    // Here too the negation rejects NaN, and isfinite rejects infinity.
    if (!(config.deadband >= 0.0) || !std::isfinite(config.deadband)) {
        throw ConfigError("deadband", "must be a finite number of at least 0");
    }
    config.commands = readCommands(top);
    config.controllers = readControllers(top, base_dir);
    // The top-level unknown-key check runs last, after every top-level key has been read.
    top.rejectUnknown();
    return config;
}

GatewayConfig loadConfig(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ConfigError("--config", "cannot read " + file.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    // A bare file name has an empty parent_path, so relative files then resolve against the
    // working directory.
    return parseConfig(text.str(), file.parent_path());
}

}  // namespace gateway
