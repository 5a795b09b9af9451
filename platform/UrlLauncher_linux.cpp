#include "platform/SystemUrlOpener.h"

#include <algorithm>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace orvane::platform
{

void openWithSystem (const juce::String& url)
{
    // The URL is xdg-open's own argument: no shell ever reads it. posix_spawn runs no code of
    // ours in the child (a forked child that allocates can deadlock on a lock another host
    // thread held). Nobody waits for xdg-open, which may run as long as the browser does; the
    // ones that have ended are reaped at the next call, so no zombies pile up in the host.
    // Message thread, like openUrl.
    static std::vector<pid_t> running;
    running.erase (std::remove_if (running.begin(), running.end(),
                                   [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                   running.end());

    char program[] = "xdg-open";
    char* arguments[] = { program, const_cast<char*> (url.toRawUTF8()), nullptr }; // only read
    pid_t child = 0;
    if (posix_spawnp (&child, program, nullptr, nullptr, arguments, environ) == 0)
        running.push_back (child);
}

} // namespace orvane::platform
