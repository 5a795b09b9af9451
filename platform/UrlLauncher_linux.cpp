#include "platform/UrlLauncher.h"

#include <spawn.h>

extern char** environ;

namespace orvane::platform
{

void openWithSystem (const juce::String& url)
{
    // The URL is xdg-open's own argument: no shell ever reads it. posix_spawn runs no code of
    // ours in the child (a forked child that allocates can deadlock on a lock another host
    // thread held). Nobody waits for xdg-open.
    char program[] = "xdg-open";
    char* arguments[] = { program, const_cast<char*> (url.toRawUTF8()), nullptr }; // only read
    pid_t child = 0;
    posix_spawnp (&child, program, nullptr, nullptr, arguments, environ);
}

} // namespace orvane::platform
