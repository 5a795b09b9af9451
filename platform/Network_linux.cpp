#include "platform/Network.h"

#include <curl/curl.h>

namespace orvane::platform
{

void prepareNetwork()
{
    // JUCE's streams use libcurl, whose first handle would otherwise do this on its own thread.
    static const auto prepared = curl_global_init (CURL_GLOBAL_DEFAULT);
    (void) prepared;
}

} // namespace orvane::platform
