#pragma once

namespace orvane::platform
{

/** Keeps the module holding this code loaded until the process ends, for a thread that may
    still be running when the host unloads it. Safe to call more than once. */
void keepModuleLoaded();

} // namespace orvane::platform
