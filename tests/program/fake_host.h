/*
 * Implements ProgramHost with fixed robot data and records every call it receives in public fields
 * that tests both set and read. Motion follows the test's flags: startMotion logs the command and
 * either aborts at once (refuse) or sets moving; motionStatus then reports Moving until moving is
 * cleared by the test or by stopMotion, or Aborted whenever abort_reason is set; steady simply
 * returns settled. I/O has 16 digital and 2 analog channels. Messages, script notes and runtime
 * states accumulate in call order, and messagesOf and notesOf filter them.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program/program_host.h"

namespace program_test
{

using namespace temla::korvu_sim::program;
using temla::common_interface::RobotMsg;
using temla::common_interface::RuntimeState;

// A robot whose moves end when the test says so; records everything the runner tells it.
class FakeHost : public ProgramHost
{
public:
    std::string robotName() const override { return "robot1"; }
    int dof() const override { return 6; }

    // Every command is appended, refused ones too; a refusal returns Aborted with code -7 and
    // leaves moving as it was.
    MotionStatus startMotion(const MotionCommand &command) override
    {
        commands.push_back(command);
        if (refuse) {
            return {MotionProgress::Aborted, -7, "target outside the joint limits"};
        }
        moving = true;
        return {MotionProgress::Moving, 0, {}};
    }
    // abort_reason wins over moving, so setting it aborts even a move that is still running; Done
    // is reported only after moving is cleared.
    MotionStatus motionStatus() override
    {
        if (abort_reason) {
            return {MotionProgress::Aborted, -9, *abort_reason};
        }
        return {moving ? MotionProgress::Moving : MotionProgress::Done, 0, {}};
    }
    // Only logs each request in order; moving is not changed, so a held move still reports Moving.
    void holdMotion(bool hold) override { holds.push_back(hold); }
    bool steady() override { return settled; }
    // A later motionStatus then reports Done unless abort_reason is set; stops counts every call,
    // repeats included.
    void stopMotion() override
    {
        moving = false;
        ++stops;
    }
    // Fixed values, so the runner's reads of position and pose always see the same six numbers.
    std::vector<double> jointPositions() override { return {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}; }
    std::vector<double> tcpPose() override { return {0.5, 0.0, 0.4, 3.14, 0.0, 0.0}; }

    // Indices 16 and above are refused and change nothing.
    bool setDigitalOutput(int index, bool value) override
    {
        if (index >= 16) {
            return false;
        }
        digital_out[index] = value;
        return true;
    }
    // An in-range output that was never set reads false, because map operator[] inserts a default
    // false; for example index 5 before any set returns false.
    std::optional<bool> digitalOutput(int index) override
    {
        if (index >= 16) {
            return std::nullopt;
        }
        return digital_out[index];
    }
    std::optional<bool> digitalInput(int index) override
    {
        if (index >= 16) {
            return std::nullopt;
        }
        // Only input 3 reads true; the other in-range inputs read false.
        return index == 3;
    }
    // Only analog outputs 0 and 1 exist; others are refused.
    bool setAnalogOutput(int index, double value) override
    {
        if (index >= 2) {
            return false;
        }
        analog_out[index] = value;
        return true;
    }
    std::optional<double> analogOutput(int index) override
    {
        if (index >= 2) {
            return std::nullopt;
        }
        // An unset analog output reads 0.0 through the default inserted by operator[].
        return analog_out[index];
    }
    std::optional<double> analogInput(int index) override
    {
        if (index >= 2) {
            return std::nullopt;
        }
        // Every valid analog input reads 2.5.
        return 2.5;
    }
    void setTcp(const std::vector<double> &offset) override { tcp = offset; }
    void setPayload(double m, const std::vector<double> &c) override
    {
        mass = m;
        cog = c;
    }

    void sendMessage(const RobotMsg &message) override { messages.push_back(message); }
    void notifyScript(const std::string &method, const std::vector<std::string> &params) override
    {
        notes.emplace_back(method, params);
    }
    void setRuntimeState(RuntimeState state) override { states.push_back(state); }
    // Keeps only the latest (task, line) pair, not a history.
    void setRuntimeContext(int task, int line) override { runtime_context = {task, line}; }

    // Returns copies of the messages with that code, in the order they were sent.
    std::vector<RobotMsg> messagesOf(int code) const
    {
        std::vector<RobotMsg> found;
        for (const auto &m : messages) {
            if (m.code == code) {
                found.push_back(m);
            }
        }
        return found;
    }
    // Returns the parameter lists of each notifyScript call with this method name, in call order.
    std::vector<std::vector<std::string>> notesOf(const std::string &method) const
    {
        std::vector<std::vector<std::string>> found;
        for (const auto &[m, params] : notes) {
            if (m == method) {
                found.push_back(params);
            }
        }
        return found;
    }

    // Set by the test before a move starts: true makes the next startMotion abort.
    bool refuse = false;
    // Returned as-is by steady().
    bool settled = true;
    bool moving = false;
    std::optional<std::string> abort_reason;
    int stops = 0;
    std::vector<MotionCommand> commands;
    std::vector<bool> holds;
    std::map<int, bool> digital_out;
    std::map<int, double> analog_out;
    std::vector<double> tcp;
    // Stays -1.0 until setPayload runs.
    double mass = -1.0;
    std::vector<double> cog;
    std::vector<RobotMsg> messages;
    std::vector<std::pair<std::string, std::vector<std::string>>> notes;
    std::vector<RuntimeState> states;
    // Stays {-1, -1} until setRuntimeContext runs.
    std::pair<int, int> runtime_context{-1, -1};
};

}  // namespace program_test
