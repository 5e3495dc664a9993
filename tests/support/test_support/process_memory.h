#pragma once

#include <sys/types.h>

namespace test_support
{

// Resident memory of a process in KiB, as /proc reports it (VmRSS); pid 0 is this process. -1 when the
// process is gone or reports none.
long residentKib(pid_t pid = 0);

}  // namespace test_support
