#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane::platform
{

void runThisThreadInTheBackground()
{
    // On Linux a nice value belongs to each thread. The least share, not none: SCHED_IDLE
    // would never run on a host that keeps every core busy.
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 19);
}

} // namespace orvane::platform
