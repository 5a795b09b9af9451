#pragma once

namespace orvane::platform
{

/** Sets up the network library's process-wide state on the calling thread, the first time only.
    A connection thread may outlive its caller; it must never be the one doing this set-up
    while the process exits and tears the same state down. */
void prepareNetwork();

} // namespace orvane::platform
