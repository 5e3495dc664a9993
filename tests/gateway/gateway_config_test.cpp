// The gateway's configuration: a full file read back, and every kind of error naming its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "config.h"

namespace
{

using gateway::ConfigError;
using gateway::DeviceCommand;
using gateway::parseConfig;
using nlohmann::json;

// Fixture giving each test its own temporary directory with two password files in it, so relative
// password_file entries resolve against dir and no two tests share files.
class GatewayConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name joins the run's random seed and the test name, so repeated or parallel runs of
        // the suite get distinct paths.
        dir = std::filesystem::temp_directory_path() /
              ("gateway_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // broker.pw ends in a newline and cell1.pw does not, so the first test can check both that
        // a trailing newline is dropped and that a file without one is read whole.
        std::ofstream(dir / "broker.pw") << "broker secret\n";
        std::ofstream(dir / "cell1.pw") << "robot secret";
    }
    // remove_all deletes the directory together with both password files after every test.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The smallest configuration the tests treat as valid: broker, group, node and one controller
    // with only name and host. Each error case starts from it and changes one key.
    static json minimal()
    {
        return json{{"broker", "tcp://127.0.0.1:1883"},
                    {"group", "plant"},
                    {"node", "cell"},
                    {"controllers", json::array({json{{"name", "c1"}, {"host", "127.0.0.1"}}})}};
    }

    std::filesystem::path dir;
};

TEST_F(GatewayConfig, ReadsEveryKeyAndAppliesTheDefaults)
{
    json full = minimal();
    full["broker_user"] = "gw";
    // A relative path, resolved against dir, while the second controller below uses an absolute
    // one.
    full["broker_password_file"] = "broker.pw";
    full["rate_hz"] = 5;
    full["deadband"] = 0.01;
    full["commands"] = {"Program/Pause", "Speed/Fraction"};
    // The second controller overrides every controller default, so the bare first controller shows
    // the defaults: port 30000, user admin, no password and no robots.
    full["controllers"].push_back(json{{"name", "c2"},
                                       {"host", "10.0.0.2"},
                                       {"port", 31000},
                                       {"user", "op"},
                                       {"password_file", (dir / "cell1.pw").string()},
                                       {"robots", {"left", "right"}}});
    const auto config = parseConfig(full.dump(), dir);
    EXPECT_EQ(config.broker_user, "gw");
    EXPECT_EQ(config.broker_password, "broker secret");  // the file's newline is no part of it
    EXPECT_EQ(config.rate_hz, 5.0);
    EXPECT_EQ(config.deadband, 0.01);
    EXPECT_EQ(config.commands,
              (std::set<DeviceCommand>{DeviceCommand::ProgramPause, DeviceCommand::SpeedFraction}));
    ASSERT_EQ(config.controllers.size(), 2u);
    EXPECT_EQ(config.controllers[0].port, 30000);
    EXPECT_EQ(config.controllers[0].user, "admin");
    EXPECT_TRUE(config.controllers[0].password.empty());
    EXPECT_TRUE(config.controllers[0].robots.empty());
    EXPECT_EQ(config.controllers[1].port, 31000);
    EXPECT_EQ(config.controllers[1].password, "robot secret");
    EXPECT_EQ(config.controllers[1].robots, (std::vector<std::string>{"left", "right"}));

    // Parsing the bare minimal config shows the top-level defaults: 10 Hz, a deadband of 1e-4 and
    // no commands.
    const auto defaults = parseConfig(minimal().dump(), dir);
    EXPECT_EQ(defaults.rate_hz, 10.0);
    EXPECT_EQ(defaults.deadband, 1e-4);
    EXPECT_TRUE(defaults.commands.empty());
}

TEST_F(GatewayConfig, EveryErrorNamesItsKey)
{
    // One row per rejected config: the key to set or remove, its value, and the path the
    // ConfigError must report, with array entries written as commands[0] or controllers[1].name.
    struct Case {
        const char *key;
        json value;  // null removes the key
        const char *expected_key;
    };
    // An unknown key is reported under its own name, and a repeated controller name is reported at
    // the second entry, index 1.
    const Case cases[] = {
        {"brokr", "tcp://x", "brokr"},
        {"broker", nullptr, "broker"},
        {"broker", "mqtt://127.0.0.1", "broker"},
        {"ca_file", "ca.pem", "ca_file"},  // with a tcp:// broker
        {"broker_password", "secret", "broker_password"},
        {"broker_password_file", "missing.pw", "broker_password_file"},
        {"group", "a/b", "group"},
        {"node", "", "node"},
        {"node", nullptr, "node"},
        {"rate_hz", 0, "rate_hz"},
        {"rate_hz", "10", "rate_hz"},
        {"deadband", -1, "deadband"},
        {"commands", {"Program/Run"}, "commands[0]"},
        {"commands", "Motion/Stop", "commands"},
        {"controllers", json::array(), "controllers"},
        {"controllers", {json{{"host", "h"}}}, "controllers[0].name"},
        {"controllers", {json{{"name", "a"}, {"host", "h"}, {"password", "x"}}}, "controllers[0].password"},
        {"controllers", {json{{"name", "a"}, {"host", "h"}, {"port", 70000}}}, "controllers[0].port"},
        {"controllers", {json{{"name", "a"}, {"host", "h"}, {"port", 1.5}}}, "controllers[0].port"},
        {"controllers", {json{{"name", "a"}, {"host", "h"}, {"robots", {1}}}}, "controllers[0].robots[0]"},
        {"controllers",
         {json{{"name", "a"}, {"host", "h"}, {"password_file", "none"}}},
         "controllers[0].password_file"},
        {"controllers",
         {json{{"name", "a"}, {"host", "h"}}, json{{"name", "a"}, {"host", "g"}}},
         "controllers[1].name"},
    };
    for (const Case &c : cases) {
        // Every case starts from a fresh minimal config, so exactly one key differs from a valid
        // one.
        json config = minimal();
        if (c.value.is_null()) {
            config.erase(c.key);
        } else {
            config[c.key] = c.value;
        }
        // Prints the config under test with any failure in this iteration.
        SCOPED_TRACE(config.dump());
        try {
            parseConfig(config.dump(), dir);
            // Reaching this line means the parse was accepted, which fails the case; an exception
            // of another type would leave the loop and fail the whole test.
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError &e) {
            EXPECT_EQ(e.key(), c.expected_key) << e.what();
            // The word secret is in the broker_password value and in broker.pw, so no error
            // message may echo a password.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
        }
    }
    // Malformed JSON and a top-level array must also raise ConfigError, not some other exception.
    EXPECT_THROW(parseConfig("{\"broker\": ", dir), ConfigError);
    EXPECT_THROW(parseConfig("[]", dir), ConfigError);
}

}  // namespace
