/*
 * Stores a client's log and event callbacks and calls them. Setters replace a handler under the
 * mutex. Because the callers copy a handler out before calling it, a handler may call a setter
 * without deadlocking, and a handler that has been replaced still finishes its current call.
 * Exceptions from a log handler are dropped, and those from an event handler are reported through
 * log(), so neither reaches the calling thread.
 */
#include "handlers.h"

#include <exception>

namespace temla
{
namespace korvu_sdk
{
namespace detail
{

void Handlers::setLog(LogHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    log_handler = std::move(handler);
}

void Handlers::setEvent(EventHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    event_handler = std::move(handler);
}

void Handlers::log(int level, const char *file, int line, const std::string &message) const
{
    LogHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        handler = log_handler;
    }
    if (!handler) {
        return;
    }
    try {
        handler(level, file, line, message);
    } catch (...) {
        // A failing log sink must not take the client's threads down with it.
    }
}

void Handlers::event(int event) const
{
    EventHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        handler = event_handler;
    }
    if (!handler) {
        return;
    }
    try {
        handler(event);
    } catch (const std::exception &e) {
        // Goes through log(), whose catch-all keeps a throwing log sink from raising a second
        // exception here.
        log(kLogError, __FILE__, __LINE__, std::string("event handler threw: ") + e.what());
    } catch (...) {
        log(kLogError, __FILE__, __LINE__, "event handler threw");
    }
}

}  // namespace detail
}  // namespace korvu_sdk
}  // namespace temla
