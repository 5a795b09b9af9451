/*
 * Prepares Xlib before running the plug-in tests, and returns their result.
 */
#include "PluginTestMain.h"
#include "window/XErrors.h"

int main (int argc, char** argv)
{
    orvane::test::prepareXlib();
    return orvane::test::runPluginTests (argc, argv);
}
