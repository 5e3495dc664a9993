/*
 * Routes SIGINT and SIGTERM into the Qt event loop through a Unix socket pair. The signal handler
 * writes the signal number as one byte into one end. A QSocketNotifier on the other end calls
 * readPending, which re-emits the byte as interrupted(). The constructor installs the handler only
 * after the notifier exists, and the destructor restores the default handlers before it closes the
 * descriptors.
 */
#include "interrupt.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace monitor
{
namespace
{

// [0] written by the handler, [1] read by the notifier.
int g_pipe[2] = {-1, -1};

void onSignal(int signal_number)
{
    // write() may change errno, and the interrupted code may be about to read it, so it is put
    // back on exit.
    const int saved_errno = errno;
    // Only one byte is sent, which is enough for the SIGINT and SIGTERM numbers.
    const auto byte = static_cast<unsigned char>(signal_number);
    // Nothing else is async-signal-safe enough to do here.
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
    errno = saved_errno;
}

void install(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, blocking calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qWarning("robot-proxy-monitor: no socket pair; Ctrl-C ends the program without a clean disconnect");
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &InterruptWatcher::readPending);
    install(&onSignal);
}

InterruptWatcher::~InterruptWatcher()
{
    if (!notifier) {
        return;
    }
    // The default handlers go back first, so a late signal cannot write to a closed or reused
    // descriptor.
    install(SIG_DFL);
    notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void InterruptWatcher::readPending()
{
    unsigned char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1) {
        emit interrupted(byte);
    }
}

}  // namespace monitor
