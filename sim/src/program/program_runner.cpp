/*
 * Drives one loaded Lua program through the controller's runtime states on the simulator's program
 * thread. load compiles the text in a throwaway sandbox and records each line's code flag and
 * comment; start builds a fresh LuaSandbox with the commands and a line handler, and tick then
 * resumes it, ending Pausing and Stopping once their transition time has passed and the arm is
 * steady. onLine turns source lines into interpreter and runtime context messages and ends a step.
 * Assigned globals go out as variable updates each kVariablePeriod and in full on stop. Every
 * command and tick first stores now in context, so commands and waits see the current time.
 */
#include "program_runner.h"

#include <cctype>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "korvu_protocol/methods.h"
#include "korvu_protocol/protocol.h"
#include "korvu_protocol/types.h"
#include "program_messages.h"

namespace temla::korvu_sim::program
{

namespace method = korvu_protocol::method;
namespace
{

using common_interface::RuntimeState;

// Context messages one resume may send; a tight loop reports its last line only.
constexpr int kMaxContextsPerResume = 8;
// Variable updates per flush; the rest go out with the next one.
constexpr std::size_t kMaxVariablesPerFlush = 64;
constexpr const char *kDefaultProgramName = "script";

std::string trim(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// At least one element always comes back; a trailing '\n' adds an empty last line ("a\nb\n" gives
// "a", "b", ""), so index i stays source line i + 1.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// The text after "--" on a line (a comment inside a string counts too: the line is only shown),
// as long as a message shows it.
std::string commentOf(const std::string &line)
{
    size_t dashes = line.find("--");
    return dashes == std::string::npos ? std::string() : capText(trim(line.substr(dashes + 2)));
}

// Blank and comment-only lines hold no statement (the chunk's closing return is counted on the
// line after the last one).
bool holdsCode(const std::string &line)
{
    const std::string code = trim(line);
    // rfind at position 0 tests whether the trimmed line begins with "--".
    return !code.empty() && code.rfind("--", 0) != 0;
}

// "program:12: message" -> 12 and "message"; other texts keep the fallback line.
std::pair<int, std::string> splitPosition(const std::string &message, int fallback_line)
{
    const std::string prefix = std::string(LuaSandbox::kChunkName) + ":";
    if (message.rfind(prefix, 0) != 0) {
        return {fallback_line, message};
    }
    size_t pos = prefix.size();
    int line = 0;
    size_t digits = 0;
    // At most 9 digits keep the line within int (999999999 fits).
    while (pos < message.size() && std::isdigit(static_cast<unsigned char>(message[pos])) && digits < 9) {
        line = line * 10 + (message[pos++] - '0');
        ++digits;
    }
    // "program:x: ..." or "program:12" with no colon after the digits keeps the whole message and
    // the fallback line.
    if (digits == 0 || pos >= message.size() || message[pos] != ':') {
        return {fallback_line, message};
    }
    return {line, trim(message.substr(pos + 1))};
}

// The allocator keeps what an ended program freed for the process unless asked to give it back.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

std::optional<ProgramCommand> programCommandOf(const std::string &method)
{
    // A method not in this table yields nullopt.
    static const std::pair<const char *, ProgramCommand> methods[] = {
        {method::RuntimeMachine::start, ProgramCommand::Start},
        {method::RuntimeMachine::pause, ProgramCommand::Pause},
        {method::RuntimeMachine::resume, ProgramCommand::Resume},
        {method::RuntimeMachine::step, ProgramCommand::Step},
        {method::RuntimeMachine::stop, ProgramCommand::Stop}};
    for (const auto &[name, command] : methods) {
        if (method == name) {
            return command;
        }
    }
    return std::nullopt;
}

ProgramRunner::ProgramRunner(ProgramHost &h, SandboxLimits lim) : host(h), limits(lim)
{
    // context carries the host, the time, the current wait and the last motion status shared by
    // the runner and the installed commands.
    context.host = &host;
}

ProgramRunner::~ProgramRunner() = default;

bool ProgramRunner::load(const std::string &program, Clock::time_point now)
{
    context.now = now;
    {
        // A compile error is reported here and leaves any running program untouched; the check
        // state is freed at the end of the block.
        LuaSandbox check(limits);
        if (auto error = check.load(program)) {
            reportError(*error);
            return false;
        }
    }
    // The replaced task skips the Stopping transition: finishTask sets Stopped directly.
    if (phase != RuntimeState::Stopped) {
        // The new program replaces the running one at once.
        host.stopMotion();
        // Variables are flushed before the reset, since flushVariables does nothing without a
        // sandbox.
        flushVariables(true);
        sandbox.reset();
        finishTask();
    }
    text = program;
    lines.clear();
    for (const std::string &line : splitLines(program)) {
        // lines[i] describes source line i + 1 for onLine and the context messages.
        lines.push_back({holdsCode(line), commentOf(line)});
    }
    loaded = true;
    // Scripts are large texts that come and go, and a replaced program gives its memory back: what
    // they left goes back to the system at once.
    releaseFreedMemory();
    // A first line holding only a comment names the program: "-- pick and place" loads as "pick
    // and place"; a blank or code first line gives "script".
    const bool named = !lines.empty() && !lines.front().code && !lines.front().comment.empty();
    sendMessage(kProgramLoadedCode, kLevelInfo, {named ? lines.front().comment : kDefaultProgramName});
    return true;
}

int ProgramRunner::start(Clock::time_point now)
{
    context.now = now;
    if (!loaded) {
        return korvu_protocol::kNoProgram;
    }
    if (phase != RuntimeState::Stopped) {
        return korvu_protocol::kProgramNotAllowed;
    }
    // Each start compiles into a new sandbox, so globals and coroutine state never carry over from
    // an earlier run.
    sandbox = std::make_unique<LuaSandbox>(limits);
    if (auto error = sandbox->load(text)) {
        // Compiled at load time; only the memory cap can refuse it now.
        reportError(*error);
        sandbox.reset();
        return korvu_protocol::kProgramNotAllowed;
    }
    installCommands(*sandbox, context);
    sandbox->setLineHandler([this](int line) { return onLine(line); });
    // task grows with every start; context_index restarts at 0 and numbers the runtime context
    // messages of this task.
    ++task;
    current_line = 0;
    pending_runtime_line = 0;
    context_index = 0;
    context.wait = {};
    last_variables = now;
    setPhase(RuntimeState::Running);
    return 0;
}

int ProgramRunner::pause(Clock::time_point now)
{
    context.now = now;
    if (phase != RuntimeState::Running && phase != RuntimeState::Stepping) {
        return korvu_protocol::kProgramNotAllowed;
    }
    // tick moves Pausing to Paused once transition_end has passed and the arm is steady.
    host.holdMotion(true);
    paused_at = now;
    transition_end = now + kTransitionTime;
    setPhase(RuntimeState::Pausing);
    return 0;
}

int ProgramRunner::resume(Clock::time_point now)
{
    return continueFromPause(now, RuntimeState::Running);
}

int ProgramRunner::step(Clock::time_point now)
{
    return continueFromPause(now, RuntimeState::Stepping);
}

int ProgramRunner::continueFromPause(Clock::time_point now, RuntimeState next)
{
    context.now = now;
    if (phase != RuntimeState::Paused) {
        return korvu_protocol::kProgramNotAllowed;
    }
    // A wait in progress does not count the paused time.
    if (context.wait.kind == ProgramWait::Kind::Until) {
        // Example: a wait until T, paused at P and resumed at R, now ends at T + (R - P).
        context.wait.until += now - paused_at;
    }
    host.holdMotion(false);
    setPhase(next);
    // The line a finished step prepared (reported with runs false) is now reported as running.
    reportRuntimeLine();
    return 0;
}

int ProgramRunner::stop(Clock::time_point now)
{
    context.now = now;
    // A stop while already Stopping returns 0 without restarting the transition.
    if (phase == RuntimeState::Stopped) {
        return korvu_protocol::kProgramNotAllowed;
    }
    if (phase != RuntimeState::Stopping) {
        beginStop();
    }
    return 0;
}

int ProgramRunner::apply(ProgramCommand command, Clock::time_point now)
{
    switch (command) {
        case ProgramCommand::Start:
            return start(now);
        case ProgramCommand::Pause:
            return pause(now);
        case ProgramCommand::Resume:
            return resume(now);
        case ProgramCommand::Step:
            return step(now);
        case ProgramCommand::Stop:
            return stop(now);
    }
    // Reached only for a value outside the enumerators.
    return korvu_protocol::kProgramNotAllowed;
}

void ProgramRunner::tick(Clock::time_point now)
{
    context.now = now;
    switch (phase) {
        case RuntimeState::Stopping:
            if (now >= transition_end && host.steady()) {
                finishTask();
            }
            break;
        case RuntimeState::Pausing:
            if (now >= transition_end && host.steady()) {
                setPhase(RuntimeState::Paused);
            }
            break;
        case RuntimeState::Running:
        case RuntimeState::Stepping:
            advance();
            break;
        default:
            break;
    }
    // After beginStop the sandbox is gone, so no periodic flush runs while Stopping or Stopped.
    if (sandbox && now - last_variables >= kVariablePeriod) {
        flushVariables(false);
    }
}

void ProgramRunner::setPhase(RuntimeState next)
{
    phase = next;
    host.setRuntimeState(next);
}

bool ProgramRunner::waitSatisfied()
{
    switch (context.wait.kind) {
        case ProgramWait::Kind::Motion: {
            MotionStatus status = host.motionStatus();
            if (status.progress == MotionProgress::Moving) {
                return false;
            }
            // The final status is kept so the program's commands can read the move's outcome after
            // the wait.
            context.motion = std::move(status);
            break;
        }
        case ProgramWait::Kind::Until:
            if (context.now < context.wait.until) {
                return false;
            }
            break;
        default:
            break;
    }
    context.wait = {};
    return true;
}

void ProgramRunner::advance()
{
    // While a wait holds, the program is not resumed this tick.
    if (!waitSatisfied()) {
        return;
    }
    contexts_this_resume = 0;
    skipped_line = 0;
    std::string error;
    const LuaSandbox::Outcome outcome = sandbox->resume(error);
    // A line passed over because of the context limit is reported after the resume, so a tight
    // loop still shows the last line it reached.
    if (skipped_line != 0) {
        reportLine(skipped_line, true);
    }
    if (outcome == LuaSandbox::Outcome::Failed) {
        reportError(error);
        beginStop();
    } else if (outcome == LuaSandbox::Outcome::Finished || context.wait.kind == ProgramWait::Kind::End) {
        beginStop();
    } else if (step_done) {
        step_done = false;
        host.holdMotion(true);
        paused_at = context.now;
        setPhase(RuntimeState::Paused);
    }
}

bool ProgramRunner::onLine(int line)
{
    // Lines outside the text, such as the chunk's closing return, and lines without code are
    // neither reported nor the end of a step.
    if (line < 1 || static_cast<size_t>(line) > lines.size() || !lines[line - 1].code) {
        return false;
    }
    // With current_line 0 no line has been reached yet, so the first one runs instead of ending
    // the step.
    if (phase == RuntimeState::Stepping && current_line != 0) {
        // The step is done: this line is prepared and runs on the next step or resume.
        current_line = line;
        step_done = true;
        reportLine(line, false);
        return true;
    }
    // The same line reached again within one resume (a loop on one line) is not reported twice.
    if (line == current_line && contexts_this_resume > 0) {
        return false;
    }
    current_line = line;
    // Past the limit only the latest line is remembered, and advance reports it once the resume
    // returns.
    if (contexts_this_resume >= kMaxContextsPerResume) {
        skipped_line = line;
        return false;
    }
    reportLine(line, true);
    return false;
}

void ProgramRunner::reportLine(int line, bool runs)
{
    // Counts toward kMaxContextsPerResume.
    ++contexts_this_resume;
    sendMessage(
        kInterpContextCode, kLevelInfo,
        {std::to_string(task), std::to_string(line), std::to_string(context_index), lines[line - 1].comment});
    // A prepared line's runtime message waits here until continueFromPause; beginStop drops it.
    pending_runtime_line = line;
    if (runs) {
        reportRuntimeLine();
    }
}

void ProgramRunner::reportRuntimeLine()
{
    if (pending_runtime_line == 0) {
        return;
    }
    const int line = pending_runtime_line;
    pending_runtime_line = 0;
    sendMessage(
        kRuntimeContextCode, kLevelInfo,
        {std::to_string(task), std::to_string(line), std::to_string(context_index), lines[line - 1].comment});
    host.setRuntimeContext(task, line);
    // The index grows after each runtime message, so the interpreter and runtime messages of one
    // line share an index.
    ++context_index;
}

void ProgramRunner::beginStop()
{
    // The motion stops first; variables are flushed while the sandbox still exists; memory is
    // released after the sandbox is destroyed.
    host.stopMotion();
    flushVariables(true);
    sandbox.reset();
    releaseFreedMemory();
    context.wait = {};
    pending_runtime_line = 0;
    transition_end = context.now + kTransitionTime;
    setPhase(RuntimeState::Stopping);
}

void ProgramRunner::finishTask()
{
    setPhase(RuntimeState::Stopped);
    // -1 for task and line marks that no program runs.
    host.setRuntimeContext(-1, -1);
    sendMessage(kTaskDeletedCode, kLevelInfo, {std::to_string(task)});
}

void ProgramRunner::flushVariables(bool all)
{
    if (!sandbox) {
        return;
    }
    last_variables = context.now;
    // With all false one batch of at most 64 goes out and the rest waits for the next flush; with
    // all true batches repeat until none is left.
    do {
        for (const auto &[name, value] : sandbox->takeAssignedGlobals(kMaxVariablesPerFlush)) {
            host.notifyScript(kVariableUpdateMethod, {capText(name), value});
        }
    } while (all && sandbox->hasAssignedGlobals());
}

void ProgramRunner::reportError(const std::string &message)
{
    // A message without a "program:N:" position is attributed to the line last reached.
    const auto [line, detail] = splitPosition(message, current_line);
    // Script connections get the whole message quoted; the robot message carries only the detail,
    // with a "robot:line" source that makes it end its batch.
    host.notifyScript(kScriptErrorMethod, {scriptText(message)});
    sendMessage(kGeneralCode, kLevelError, {detail}, scriptErrorSource(host.robotName(), line));
}

void ProgramRunner::sendMessage(int code, int level, std::vector<std::string> args, const std::string &source)
{
    // An empty source stands for the robot's name.
    host.sendMessage(makeMessage(code, level, source.empty() ? host.robotName() : source, std::move(args)));
}

}  // namespace temla::korvu_sim::program
