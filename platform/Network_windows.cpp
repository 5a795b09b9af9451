#include "platform/Network.h"

namespace orvane::platform
{

void prepareNetwork()
{
    // WinINet, which JUCE's streams use here, has no process-wide set-up to do.
}

} // namespace orvane::platform
