#include "platform/ThreadPriority.h"

#include <windows.h>

namespace orvane::platform
{

void runThisThreadInTheBackground()
{
    // Lowers the thread's disk and memory priority as well as its processor priority.
    SetThreadPriority (GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

} // namespace orvane::platform
