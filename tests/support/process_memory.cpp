/*
 * Scans the /proc status of a process key by key for VmRSS and returns the number that follows it,
 * or -1.
 */
#include "test_support/process_memory.h"

#include <fstream>
#include <limits>
#include <string>

namespace test_support
{

long residentKib(pid_t pid)
{
    std::ifstream status(pid == 0 ? "/proc/self/status" : "/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Skips the rest of the line so that the values of other keys are never read as keys.
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}

}  // namespace test_support
