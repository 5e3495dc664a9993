// The program runner against a fake robot: runtime states, line reports, errors, variables, the
// sandbox and the commands.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "fake_host.h"
#include "korvu_protocol/protocol.h"
#include "message_queue.h"
#include "program/pattern_work.h"
#include "program/program_messages.h"
#include "program/program_runner.h"

namespace program_test
{
namespace
{

// Fixture that drives a ProgramRunner against a FakeHost on a simulated clock. Each test loads Lua
// text, advances time in fixed steps and then reads what the host recorded: messages, notes,
// motion commands, state changes and I/O. The host member is declared before the runner, so it is
// already constructed when the runner's initialiser receives it. The first sandbox limit is 2u <<
// 20 = 2,097,152 bytes, which is the 2 MiB that the table.move error case exceeds.
class Runner : public ::testing::Test
{
protected:
    // Ticks until the condition holds (checked before each tick); false after max_ticks.
    bool tickUntil(const std::function<bool()> &condition, int max_ticks = 1000)
    {
        // The condition is checked before each tick and once more after the last one. That means
        // at most max_ticks ticks run, and the result reflects the state after the final tick.
        for (int i = 0; i < max_ticks; ++i) {
            if (condition()) {
                return true;
            }
            tick();
        }
        return condition();
    }
    void tick()
    {
        // The clock advances before the runner is told, so the first tick after construction runs
        // at kTickPeriod rather than at the zero time point.
        now += kTickPeriod;
        runner.tick(now);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    void run(const std::string &text)
    {
        // The ASSERT macros in a void helper return only from the helper. The calling test goes on
        // unless it checks for a fatal failure.
        ASSERT_TRUE(runner.load(text, now));
        ASSERT_EQ(runner.start(now), 0);
    }
    bool stopped() { return runner.state() == RuntimeState::Stopped; }
    // Moves arrive as soon as they are started, so that programs run through.
    bool finishWithMovesArriving(int max_ticks = 1000)
    {
        return tickUntil(
            [&] {
                // The host is marked as no longer moving at every check, so any move started in
                // the previous tick counts as arrived on the next one. Without this, a program
                // that moves would block until the tick limit.
                host.moving = false;
                return stopped();
            },
            max_ticks);
    }
    std::vector<int> lines(int code) const
    {
        std::vector<int> found;
        for (const auto &m : host.messagesOf(code)) {
            // The line number is the second argument of each message. In the context example
            // below, the first argument is the task id "1" and the second is line "3". at() throws
            // if a message carries fewer than two arguments.
            found.push_back(std::stoi(m.args.at(1)));
        }
        return found;
    }

    FakeHost host;
    ProgramRunner runner{host, SandboxLimits{2u << 20, 100000, std::chrono::milliseconds(2)}};
    Clock::time_point now{};
};

TEST_F(Runner, ThreeMovesRunInOrderWithOneContextPerLine)
{
    run("-- pick\n"
        "movej({0.1, 0, 0, 0, 0, 0})\n"
        "movej({0.2, 0, 0, 0, 0, 0}, 0.5) -- approach\n"
        "\n"
        "movej({0.3, 0, 0, 0, 0, 0})\n");
    ASSERT_EQ(host.messagesOf(kProgramLoadedCode).size(), 1u);
    EXPECT_EQ(host.messagesOf(kProgramLoadedCode)[0].args, std::vector<std::string>{"pick"});

    // Each move blocks until the arm arrives.
    ticks(5);
    // host.moving stays true after the first move starts, so five ticks issue no second command:
    // the move blocks the program.
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({2}));
    host.moving = false;
    ticks(2);
    ASSERT_EQ(host.commands.size(), 2u);
    EXPECT_DOUBLE_EQ(host.commands[1].speed, 0.5);
    EXPECT_DOUBLE_EQ(host.commands[1].target[0], 0.2);

    ASSERT_TRUE(finishWithMovesArriving());
    EXPECT_EQ(host.commands.size(), 3u);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({2, 3, 5}));
    EXPECT_EQ(lines(kInterpContextCode), std::vector<int>({2, 3, 5}));
    const auto contexts = host.messagesOf(kRuntimeContextCode);
    // A trailing comment on a line travels as the last argument of that line's context message.
    EXPECT_EQ(contexts[1].args, (std::vector<std::string>{"1", "3", "1", "approach"}));
    // A program that ends normally passes through Stopping before Stopped. The task-deleted
    // message comes last, after every other message.
    EXPECT_EQ(host.states, (std::vector<RuntimeState>{RuntimeState::Running, RuntimeState::Stopping,
                                                      RuntimeState::Stopped}));
    ASSERT_EQ(host.messagesOf(kTaskDeletedCode).size(), 1u);
    EXPECT_EQ(host.messagesOf(kTaskDeletedCode)[0].args, std::vector<std::string>{"1"});
    EXPECT_EQ(host.messages.back().code, kTaskDeletedCode);
    for (const auto &m : host.messages) {
        // No error occurred, so every source is the bare robot name without a ":line" suffix.
        EXPECT_EQ(m.source, "robot1");
    }
}

TEST_F(Runner, PauseHoldsTheMoveAndResumeFinishesIt)
{
    run("movej({0.1, 0, 0, 0, 0, 0})\nsleep(0.5)\nx = 1\n");
    ticks(2);
    ASSERT_TRUE(host.moving);
    EXPECT_EQ(runner.pause(now), 0);
    // Pausing asks the host to hold the motion once. Resuming records a matching false, as checked
    // below.
    EXPECT_EQ(host.holds, std::vector<bool>{true});
    EXPECT_EQ(runner.state(), RuntimeState::Pausing);
    host.settled = false;
    // Even after more than the transition time, the runner stays in Pausing while the host reports
    // the arm as not settled.
    ticks(kTransitionTime / kTickPeriod + 2);
    EXPECT_EQ(runner.state(), RuntimeState::Pausing) << "until the arm stands";
    host.settled = true;
    ASSERT_TRUE(tickUntil([&] { return runner.state() == RuntimeState::Paused; }, 20));
    // Both a second pause and a start are refused while paused, with the same protocol code.
    EXPECT_EQ(runner.pause(now), temla::korvu_protocol::kProgramNotAllowed);
    EXPECT_EQ(runner.start(now), temla::korvu_protocol::kProgramNotAllowed);

    // The move arriving while paused does not run the program on.
    host.moving = false;
    ticks(20);
    EXPECT_EQ(host.messagesOf(kRuntimeContextCode).size(), 1u);
    EXPECT_EQ(runner.resume(now), 0);
    EXPECT_EQ(host.holds, (std::vector<bool>{true, false}));
    ticks(3);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({1, 2}));

    // Paused time does not count against a sleep.
    ticks(10);
    ASSERT_EQ(runner.pause(now), 0);
    ticks(100);
    ASSERT_EQ(runner.resume(now), 0);
    ticks(30);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({1, 2})) << "0.4 s of the sleep ran";
    ASSERT_TRUE(tickUntil([&] { return stopped(); }, 30));
    // Each pause-and-resume adds the Pausing, Paused, Running triple. With two pauses, nine states
    // are recorded in all.
    EXPECT_EQ(host.states, (std::vector<RuntimeState>{
                               RuntimeState::Running, RuntimeState::Pausing, RuntimeState::Paused,
                               RuntimeState::Running, RuntimeState::Pausing, RuntimeState::Paused,
                               RuntimeState::Running, RuntimeState::Stopping, RuntimeState::Stopped}));
}

TEST_F(Runner, StepRunsOneLineAtATime)
{
    run("a = 1\nb = 2\nc = 3\n");
    ASSERT_EQ(runner.pause(now), 0);
    ASSERT_TRUE(tickUntil([&] { return runner.state() == RuntimeState::Paused; }, 20));
    EXPECT_EQ(runner.step(now), 0);
    ticks(2);
    EXPECT_EQ(runner.state(), RuntimeState::Paused);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({1}));
    EXPECT_EQ(lines(kInterpContextCode), std::vector<int>({1, 2})) << "line 2 is prepared";
    EXPECT_EQ(runner.step(now), 0);
    ticks(2);
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({1, 2}));
    EXPECT_EQ(runner.resume(now), 0);
    ASSERT_TRUE(tickUntil([&] { return stopped(); }, 30));
    EXPECT_EQ(lines(kRuntimeContextCode), std::vector<int>({1, 2, 3}));
}

TEST_F(Runner, StopEndsAWaitOrALoopAtOnce)
{
    for (const char *program :
         {"sleep(100)\n", "movej({0.1, 0, 0, 0, 0, 0})\n", "n = 0\nwhile true do n = n + 1 end\n"}) {
        SCOPED_TRACE(program);
        // The host is reset on every pass, but the same runner is reused; load replaces the
        // previous program.
        host = FakeHost();
        run(program);
        ticks(3);
        ASSERT_EQ(runner.state(), RuntimeState::Running);
        const int stops_before = host.stops;
        EXPECT_EQ(runner.stop(now), 0);
        EXPECT_EQ(runner.state(), RuntimeState::Stopping);
        EXPECT_GT(host.stops, stops_before) << "the arm is stopped with the program";
        // The tick limit proves that stopping finishes within the transition time, whichever way
        // the program was blocked.
        ASSERT_TRUE(tickUntil([&] { return stopped(); }, kTransitionTime / kTickPeriod + 1));
        EXPECT_EQ(host.messagesOf(kTaskDeletedCode).size(), 1u);
        // Stop is refused once the runner is already stopped.
        EXPECT_EQ(runner.stop(now), temla::korvu_protocol::kProgramNotAllowed);
    }
}

TEST_F(Runner, AnEndlessLoopYieldsEveryTick)
{
    run("n = 0\nwhile true do\n  n = n + 1\nend\n");
    ticks(30);  // every tick returns: the budget suspends the loop
    EXPECT_EQ(runner.state(), RuntimeState::Running);
    // Thirty ticks with at most ten contexts each gives the bound of 300.
    EXPECT_LE(host.messagesOf(kRuntimeContextCode).size(), 30u * 10u) << "contexts are capped per tick";
    const auto updates = host.notesOf(kVariableUpdateMethod);
    EXPECT_GE(updates.size(), 1u);
    // The bound is the number of variable periods that fit into thirty tick periods, plus two for
    // rounding at the ends.
    EXPECT_LE(updates.size(), 30u * kTickPeriod / kVariablePeriod + 2) << "variable updates are rate-limited";
}

TEST_F(Runner, AVariableInALoopArrivesWithItsLastValue)
{
    run("total = 0\nfor i = 1, 5000 do\n  total = total + i\nend\nlabel = 'done'\npose = {1, 2.5, true}\n"
        "local hidden = 3\nfunction f() end\n");
    ASSERT_TRUE(finishWithMovesArriving());
    const auto updates = host.notesOf(kVariableUpdateMethod);
    std::map<std::string, std::string> last;
    for (const auto &u : updates) {
        last[u.at(0)] = u.at(1);
    }
    // The loop total is 5000 × 5001 / 2 = 12502500. Only the value after the loop matters, and
    // fewer than twenty updates are expected for the whole run, so updates are not sent on every
    // iteration.
    EXPECT_EQ(last["total"], "12502500");
    EXPECT_EQ(last["label"], "done");
    EXPECT_EQ(last["pose"], "{1, 2.5, true}");
    // Locals and functions are not reported as variables; only globals holding values are.
    EXPECT_EQ(last.count("hidden"), 0u);
    EXPECT_EQ(last.count("f"), 0u);
    EXPECT_LT(updates.size(), 20u);
}

// One bad program, the line its error must be reported at, and a substring the error text must
// contain.
struct ErrorCase {
    const char *program;
    int line;
    const char *contains;
};

TEST_F(Runner, ErrorsArriveAtTheirLine)
{
    const ErrorCase cases[] = {
        {"x = 1\n\n\n\n\n\nif x then\n", 8, "'end' expected"},  // syntax: reported at end of text
        {"a = 1\nb = = 2\n", 2, "unexpected symbol"},
        {"\n\n\n\n\n\n\n\n\n\n\nundefined_command(1)\n", 12,
         "attempt to call a nil value (global 'undefined_command')"},
        {"movej({1, 2})\n", 1, "bad argument #1 to 'movej' (6 numbers expected, got 2)"},
        {"sleep(-1)\n", 1, "bad argument #1 to 'sleep'"},
        {"x = 1\nos.execute('touch /tmp/korvu_program_test')\n", 2, "global 'os'"},
        {"io.open('/etc/passwd')\n", 1, "global 'io'"},
        {"require('os')\n", 1, "global 'require'"},
        {"load('return 1')\n", 1, "global 'load'"},
        {"dofile('/etc/passwd')\n", 1, "global 'dofile'"},
        {"string.dump(print)\n", 1, "field 'dump'"},
        {"error('two\\nlines\\\\')\n", 1, "two\nlines\\"},
        {"local t = {}\nfor i = 1, 1e9 do t[i] = i end\n", 2, "not enough memory"},
        {"table.sort({3, 2, 1}, function(a, b) while true do end end)\n", 1, "instruction budget exceeded"},
        // Library loops in C that would hold the simulator's thread for hours.
        {"s = ('a'):rep(60)\nx = s:find('.-.-.-.-.-.-.-b')\n", 2,
         "pattern too complex for a subject of 60 bytes"},
        {"x = string.match(('a'):rep(40), ('a?'):rep(40) .. ('a'):rep(40))\n", 1, "pattern too complex"},
        {"for w in ('a'):rep(60):gmatch('.-.-.-.-.-.-.-b') do end\n", 1, "pattern too complex"},
        {"x = ('a'):rep(60):gsub('^.-.-.-.-.-.-.-.-b', '')\n", 1, "pattern too complex"},
        {"table.move({}, 1, 1e15, 2)\n", 1, "too many elements to move"},
        {"t = {}\ntable.move(t, 1, 1 << 20, 2)\n", 2, "too many elements to move"},  // more than 2 MiB holds
        {"t = setmetatable({}, {__len = function() return 1 << 50 end})\ntable.insert(t, 1, 0)\n", 2,
         "table length 1125899906842624 out of range"},
        {"t = setmetatable({}, {__len = function() return 1 << 50 end})\ntable.remove(t, 1)\n", 2,
         "out of range"},
        {"mt = {__gc = function() while true do end end}\nsetmetatable({}, mt)\n", 2, "finalizers (__gc)"},
        // table.concat through an __index that is table.concat ran for ever.
        {"t = setmetatable({}, {__index = table.concat})\nx = table.concat(t, '', 1, 1e15)\n", 2,
         "too many elements to concatenate"},
        // Sorting references to one long string compares it in C again and again (2,000 of a 4 MB
        // string took 5.2 s); the sort's comparisons end with the time a resume may take in C.
        {"s = ('x'):rep(1 << 19)\nt = {}\nfor i = 1, 20000 do t[i] = s end\ntable.sort(t)\n", 4,
         "ran out of time"},
    };
    // The same runner takes each case in turn. A syntax error fails at load, before any state
    // change; every other error fails at run time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        host = FakeHost();
        const bool compiled = runner.load(c.program, now);
        if (compiled) {
            ASSERT_EQ(runner.start(now), 0);
            ASSERT_TRUE(finishWithMovesArriving(2000));
            EXPECT_EQ(host.messagesOf(kTaskDeletedCode).size(), 1u);
        } else {
            EXPECT_TRUE(host.states.empty()) << "a syntax error starts nothing";
        }
        const auto errors = host.notesOf(kScriptErrorMethod);
        ASSERT_EQ(errors.size(), 1u);
        const std::string &text = errors[0].at(0);
        // The script-error note carries the text in double quotes, while the general message
        // carries it unquoted together with the source "robot1:<line>".
        EXPECT_EQ(text.front(), '"');
        EXPECT_EQ(text.back(), '"');
        const auto messages = host.messagesOf(kGeneralCode);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].source, "robot1:" + std::to_string(c.line));
        EXPECT_NE(messages[0].args.at(0).find(c.contains), std::string::npos) << messages[0].args.at(0);
        // An error message must be the last one of its batch.
        EXPECT_TRUE(endsBatch(messages[0]));
    }
}

TEST_F(Runner, LibraryCallsWithinTheirBoundBehaveAsTheLibraryDoes)
{
    // Each line checks that a bounded library call still returns the standard Lua result. For
    // example, t = {1, 2, 3}; insert at 1 gives {0, 1, 2, 3}; remove gives {0, 1, 2}; move(t, 1,
    // 3, 2) copies those values to positions 2 to 4, giving {0, 0, 1, 2}.
    run("k, v = ('speed = 250'):match('^(%w+)%s*=%s*(.-)%s*$')\n"
        "line = ('word '):rep(100) .. '= value'\nkey = line:match('^(%w+)%s*=%s*(.-)%s*$')\n"
        "digits = #(('7'):rep(4000):match('%d+'))\n"
        "plain = ('a.b'):find('.', 1, true)\n"
        "words = 0\nfor w in ('one two three'):gmatch('%a+') do words = words + 1 end\n"
        "empty = #string.rep('', 1 << 50) + #string.rep('', 1 << 50, '')\n"
        "t = {1, 2, 3}\ntable.insert(t, 1, 0)\ntable.remove(t)\ntable.move(t, 1, 3, 2)\n"
        "list = t\nlast = table.remove({})\n"
        "joined = table.concat({1, 2, 3}, '-') .. table.concat({'a', 'b', 'c'}, '', 2)\n"
        "sorted = {3, 1, 2}\ntable.sort(sorted)\n"
        "names = {'b', 'c', 'a'}\ntable.sort(names)\nfirst = names[1]\n"
        "back = ('hello'):find('l', -2, true)\nlate = ('hello'):find('', 10, true)\n"
        "literal = ('hello'):find('lo')\nat_end = ('hello'):find('', 6)\n"
        "needle = ('a'):rep(100000):find(('a'):rep(50000) .. 'b', 1, true)\n");
    ASSERT_TRUE(finishWithMovesArriving());
    EXPECT_TRUE(host.notesOf(kScriptErrorMethod).empty());
    std::map<std::string, std::string> last;
    for (const auto &u : host.notesOf(kVariableUpdateMethod)) {
        last[u.at(0)] = u.at(1);
    }
    EXPECT_EQ(last["k"], "speed");
    EXPECT_EQ(last["v"], "250");
    // The pattern cannot match: after the first "word" comes a space and then "word", not "=". The
    // result is nil, not an error, even though the subject is long.
    EXPECT_EQ(last["key"], "nil");
    EXPECT_EQ(last["digits"], "4000");
    EXPECT_EQ(last["plain"], "2");
    EXPECT_EQ(last["words"], "3");
    // Repeating an empty string 2^50 times must return the empty string at once rather than be
    // refused, so the sum is 0 + 0.
    EXPECT_EQ(last["empty"], "0");
    EXPECT_EQ(last["list"], "{0, 0, 1, 2}");
    EXPECT_EQ(last["last"], "nil");
    EXPECT_EQ(last["joined"], "1-2-3bc");
    EXPECT_EQ(last["sorted"], "{1, 2, 3}");
    EXPECT_EQ(last["first"], "a");
    // With init -2, "hello" is searched from position 4, where an 'l' stands.
    EXPECT_EQ(last["back"], "4");
    // An init of 10 is beyond length + 1 = 6, so the empty needle is not found. At position 6 it
    // is found, as at_end shows.
    EXPECT_EQ(last["late"], "nil");
    EXPECT_EQ(last["literal"], "4");
    EXPECT_EQ(last["at_end"], "6");
    // A plain search for 50000 'a's followed by 'b' in 100000 'a's finds nothing.
    EXPECT_EQ(last["needle"], "nil");
}

// textmsg of 1 MB texts in a loop took the simulator to 3.19 GB: texts are cut, and the messages
// waiting for a client are bounded in bytes, the oldest dropped.
TEST(MessageBytes, TextsAreCutAndTheBacklogIsBoundedInBytes)
{
    // A 1 MiB text is cut to exactly kMaxMessageText bytes, with kCutMarker at the end.
    const auto message = makeMessage(kGeneralCode, kLevelInfo, "robot1", {std::string(1u << 20, 'm')});
    ASSERT_EQ(message.args.at(0).size(), kMaxMessageText);
    EXPECT_EQ(message.args[0].substr(kMaxMessageText - std::string(kCutMarker).size()), kCutMarker);
    std::string accented;
    for (int i = 0; i < 1000; ++i) {
        accented += "\xc3\xa9";  // a 2-byte UTF-8 character
    }
    const std::string cut = capText(accented);
    EXPECT_LE(cut.size(), kMaxMessageText);
    // The input is 2000 bytes of 2-byte characters. If the kept part has an even length, only
    // whole characters were kept, so the total size has the same parity as the marker.
    EXPECT_EQ(cut.size() % 2, std::string(kCutMarker).size() % 2) << "cut inside a character";
    EXPECT_EQ(capText("short"), "short");

    temla::korvu_sim::MessageQueue queue;
    const int count = 10000;
    // Each copy gets its index as its code, so the order of what survives can be read back.
    for (int i = 0; i < count; ++i) {
        auto next = message;
        next.code = i;
        queue.push(std::move(next));
    }
    EXPECT_LE(queue.bytes(), temla::korvu_sim::MessageQueue::kMaxBytes);
    EXPECT_LT(queue.size(), static_cast<std::size_t>(count));
    const auto all = queue.takeAll();
    EXPECT_EQ(all.back().code, count - 1);
    // Dropping starts with the oldest, so the survivors are a contiguous tail: the first code is
    // count minus the number kept.
    EXPECT_EQ(all.front().code, count - static_cast<int>(all.size()));
    EXPECT_EQ(queue.bytes(), 0u);
}

TEST(PatternWork, BoundsEachItemByTheRunsItsClassMatches)
{
    struct Case {
        const char *pattern;
        const char *subject;
        bool may_anchor;
        // For example, "%d+" on "12345": 6 starts (5 + 1), times pattern length 3 + 1 = 4, times 6
        // possible run lengths (0 to 5), gives 144.
        std::int64_t work;  // starts x (pattern length + 1) x each item's ways
    };
    // A case whose work exceeds the limit of 1000 is expected to come back as 1001, one past the
    // limit. The last pattern reaches that value.
    const Case cases[] = {
        {"^abc", "aaaa", true, 5},                // anchored, fixed items: one way
        {"abc", "aaaa", true, 5 * 4},             // every start
        {"%d+", "12345", true, 6 * 4 * 6},        // the repetition: every length up to the run
        {"^%s*", "a  b   c", true, 5 * 4},        // the longest run of spaces is 3
        {"^[^,]*", "ab,cde,f", true, 7 * 4},      // a negated set
        {"^[]]*", "]]]x", true, 6 * 4},           // ']' first in a set is a member
        {"^[a-c%d]+", "abcd12ab", true, 10 * 5},  // ranges and classes in a set: "12ab"
        {"^%A+", "ab12!!cd", true, 5 * 5},        // an upper-case class is the complement
        {"^%%*", "%%%a", true, 5 * 4},            // an escaped character stands for itself
        {"^a?b?", "ab", true, 6 * 2 * 2},         // each optional both ways
        {"^%b()", "(())", true, 6 * 5},           // a balance scans the subject
        {"^(a)%1", "aa", true, 7 * 3},            // so does a back-reference
        {"^%f[%w]a", "a", true, 9},               // a frontier is one way
        {"^a", "aaa", false, 4 * 3},              // where '^' is no anchor it is a character
        {".-.-.-.-.-.-.-b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, 1001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(patternWork(c.pattern, c.subject, c.may_anchor, 1000),
                  std::min<std::int64_t>(c.work, 1001));
    }
}

TEST_F(Runner, ErrorTextsAreEscaped)
{
    // Newline, tab and backslash are written as escapes, and the whole text is wrapped in double
    // quotes; the inner double quote appears unchanged in the expected text.
    EXPECT_EQ(scriptText("a\nb\tc\\d\"e"), "\"a\\nb\\tc\\\\d\"e\"");
    run("error('x\\ny')\n");
    ASSERT_TRUE(finishWithMovesArriving());
    // The error text gains the "program:1: " prefix before it is escaped.
    EXPECT_EQ(host.notesOf(kScriptErrorMethod).at(0).at(0), "\"program:1: x\\ny\"");
}

TEST_F(Runner, RefusedAndAbortedMovesStopTheProgram)
{
    host.refuse = true;
    run("x = 1\nmovej({9, 0, 0, 0, 0, 0})\nx = 2\n");
    ASSERT_TRUE(tickUntil([&] { return stopped(); }, 30));
    auto messages = host.messagesOf(kGeneralCode);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].source, "robot1:2");
    EXPECT_EQ(messages[0].args[0], "movej refused (code -7): target outside the joint limits");

    host = FakeHost();
    run("movel({0.4, 0, 0.3, 3.14, 0, 0})\n\nmovec({0.4, 0.1, 0.3, 3.14, 0, 0}, {0.4, 0.2, 0.3, 3.14, 0, "
        "0})\n");
    ticks(2);
    host.moving = false;
    ticks(2);
    ASSERT_EQ(host.commands.size(), 2u);
    EXPECT_EQ(host.commands[0].kind, MotionKind::Linear);
    EXPECT_EQ(host.commands[1].kind, MotionKind::Circular);
    // via[1] is the second coordinate of the circle's intermediate point, which is 0.1.
    EXPECT_DOUBLE_EQ(host.commands[1].via[1], 0.1);
    // Aborting while the circular move is in progress ends the program with one general message
    // carrying the host's reason.
    host.abort_reason = "protective stop";
    ASSERT_TRUE(tickUntil([&] { return stopped(); }, 30));
    messages = host.messagesOf(kGeneralCode);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].source, "robot1:3");
    EXPECT_EQ(messages[0].args[0], "move aborted (code -9): protective stop");
}

TEST_F(Runner, CommandsReachTheRobot)
{
    // Each call is checked against the host's recorded state or through a reported variable.
    // stop() on the twelfth line ends the program, so the last line never runs.
    run("set_digital_out(2, true)\n"
        "d = get_digital_out(2)\n"
        "i = get_digital_in(3)\n"
        "set_analog_out(1, 4.5)\n"
        "a = get_analog_out(1) + get_analog_in(0)\n"
        "set_tcp({0, 0, 0.1, 0, 0, 0})\n"
        "set_payload(1.5, {0, 0, 0.05})\n"
        "q = get_actual_joint_positions()\n"
        "p = get_actual_tcp_pose()\n"
        "popup('check the gripper', 'Gripper', 1)\n"
        "textmsg('cycle', 3, true)\n"
        "stop()\n"
        "never = 1\n");
    ASSERT_TRUE(finishWithMovesArriving());
    EXPECT_TRUE(host.notesOf(kScriptErrorMethod).empty());
    EXPECT_TRUE(host.digital_out[2]);
    EXPECT_DOUBLE_EQ(host.analog_out[1], 4.5);
    EXPECT_EQ(host.tcp, (std::vector<double>{0, 0, 0.1, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(host.mass, 1.5);
    EXPECT_EQ(host.cog, (std::vector<double>{0, 0, 0.05}));
    std::map<std::string, std::string> vars;
    for (const auto &u : host.notesOf(kVariableUpdateMethod)) {
        vars[u[0]] = u[1];
    }
    EXPECT_EQ(vars["d"], "true");
    EXPECT_EQ(vars["i"], "true");
    // The sum is reported with a decimal point, showing it is a float.
    EXPECT_EQ(vars["a"], "7.0");
    EXPECT_EQ(vars["q"], "{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}");
    EXPECT_EQ(vars.count("never"), 0u) << "stop() ends the program";
    const auto popups = host.messagesOf(kPopupCode);
    ASSERT_EQ(popups.size(), 1u);
    // The popup arguments arrive in the order title, message, level, which differs from the call's
    // order.
    EXPECT_EQ(popups[0].args, (std::vector<std::string>{"Gripper", "check the gripper", "1"}));
    const auto texts = host.messagesOf(kGeneralCode);
    ASSERT_EQ(texts.size(), 1u);
    // textmsg joins its arguments with single spaces, and the message carries no line suffix.
    EXPECT_EQ(texts[0].args, std::vector<std::string>{"cycle 3 true"});
    EXPECT_EQ(texts[0].source, "robot1");
}

TEST_F(Runner, ANewProgramReplacesTheRunningOneAndASyntaxErrorChangesNothing)
{
    // Starting before any program is loaded returns kNoProgram.
    EXPECT_EQ(runner.start(now), temla::korvu_protocol::kNoProgram);
    run("sleep(10)\n");
    ticks(2);
    // A failed load leaves the running program, its state and its task id untouched.
    EXPECT_FALSE(runner.load("this is not lua", now));
    EXPECT_EQ(runner.state(), RuntimeState::Running);
    EXPECT_EQ(runner.taskId(), 1);
    run("x = 1\n");
    // Loading over a running program deletes its task, and the new task gets the next id.
    EXPECT_EQ(host.messagesOf(kTaskDeletedCode).size(), 1u);
    EXPECT_EQ(runner.taskId(), 2);
    ASSERT_TRUE(finishWithMovesArriving());
    // The loaded program runs again on start.
    ASSERT_EQ(runner.start(now), 0);
    ASSERT_TRUE(finishWithMovesArriving());
    EXPECT_EQ(runner.taskId(), 3);
    // Restarting the loaded program creates task 3 but sends no second loaded message. The failed
    // load sent none either, so only two are counted.
    EXPECT_EQ(host.messagesOf(kProgramLoadedCode).size(), 2u);
}

}  // namespace
}  // namespace program_test
