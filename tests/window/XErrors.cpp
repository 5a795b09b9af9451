#include "window/XErrors.h"

#include <X11/Xlib.h>

namespace orvane::test
{
namespace
{
// Xvfb runs without a window manager, so some requests JUCE makes on
// addToDesktop fail; Xlib's default handler would end the process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void prepareXlib()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}
} // namespace orvane::test
