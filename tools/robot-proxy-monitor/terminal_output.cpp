/*
 * Implements TerminalOutput. Every public call takes the mutex, and message lines go through
 * printAboveBlock: it erases the status block, writes the timestamped line, coloured by level if
 * colour is on, and then redraws the block. The last block is kept in block and its printed height
 * in drawn_lines, so the next erase knows how many lines to move up. finish() zeroes that height,
 * which leaves the final block on screen. Without in_place, each reading is a single plain line
 * and no block is drawn.
 */
#include "terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace monitor
{
namespace
{

constexpr char kReset[] = "\033[0m";
constexpr int kFallbackWidth = 120;

// A wrapped line would make the block taller than the cursor moves up; lines are cut to the width.
int terminalWidth()
{
    winsize size{};
    // If the ioctl fails, for example when stdout is not a terminal, or reports a width of 1 or
    // less, 120 columns are assumed.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        return size.ws_col;
    }
    return kFallbackWidth;
}

std::string timed(double t, const TextLine &line)
{
    char stamp[32];
    // The time is right-aligned in seven columns with two decimals: 3.456 gives "   3.46 s  ".
    std::snprintf(stamp, sizeof stamp, "%7.2f s  ", t);
    const std::string level = levelName(line.level);
    return stamp + (level.empty() ? "" : "[" + level + "] ") + line.text;
}

// Debug, info and any other message types map to level 0.
int logLevel(QtMsgType type)
{
    switch (type) {
        case QtWarningMsg:
            return 1;
        case QtCriticalMsg:
            return 2;
        case QtFatalMsg:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

void TerminalOutput::signal(double t, const char *name, const nlohmann::ordered_json &args)
{
    // The line is described before the lock is taken, so signals without a line never touch the
    // mutex.
    auto line = describeSignal(name, args);
    if (!line) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    printAboveBlock(out, *line, t);
}

void TerminalOutput::state(double t, const StateSnapshot &snapshot)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!style.in_place) {
        out << stateLine(snapshot, t) << std::endl;
        return;
    }
    // The new block is stored first; the erase uses drawn_lines, so the height of the old block is
    // what gets cleared.
    block = statusBlock(snapshot, t);
    eraseBlock();
    drawBlock();
}

void TerminalOutput::note(const QString &text)
{
    std::lock_guard<std::mutex> lock(mutex);
    printAboveBlock(out, TextLine{kNoLevel, "robot-proxy-monitor: " + text.toStdString()}, clock.seconds());
}

void TerminalOutput::log(QtMsgType type, const QString &text)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Log lines go to err, while the block is always erased and redrawn on out.
    printAboveBlock(err, TextLine{logLevel(type), "log: " + text.toStdString()}, clock.seconds());
}

void TerminalOutput::finish()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The last block stays on screen; later output starts below it.
    drawn_lines = 0;
    out << std::flush;
}

std::chrono::milliseconds TerminalOutput::stateInterval() const
{
    return std::chrono::milliseconds(style.in_place ? 100 : 1000);
}

void TerminalOutput::printAboveBlock(std::ostream &stream, const TextLine &line, double t)
{
    eraseBlock();
    const std::string colour = style.colour ? levelColour(line.level) : "";
    stream << colour << timed(t, line) << (colour.empty() ? "" : kReset) << std::endl;
    drawBlock();
}

void TerminalOutput::eraseBlock()
{
    if (drawn_lines > 0) {
        // Up to the first line of the block, then clear to the end of the screen.
        out << "\033[" << drawn_lines << "F\033[J";
        drawn_lines = 0;
    }
}

void TerminalOutput::drawBlock()
{
    if (!style.in_place || block.empty()) {
        out << std::flush;
        return;
    }
    // Cut to one less than the width so no line wraps; 80 columns allow 79 characters.
    const auto width = static_cast<std::size_t>(terminalWidth() - 1);
    for (const auto &line : block) {
        out << (style.colour ? "\033[1m" : "") << line.substr(0, width) << (style.colour ? kReset : "")
            << '\n';
    }
    // Records how many lines the next eraseBlock must move up.
    drawn_lines = static_cast<int>(block.size());
    out << std::flush;
}

}  // namespace monitor
