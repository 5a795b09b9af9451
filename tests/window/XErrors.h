#pragma once

namespace orvane::test
{
/** Makes Xlib thread-safe and survivable without a window manager. Call first in main. */
void prepareXlib();
} // namespace orvane::test
