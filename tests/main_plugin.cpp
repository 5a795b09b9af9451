/*
 * Passes the command line to runPluginTests and returns its result as the exit code.
 */
#include "PluginTestMain.h"

int main (int argc, char** argv)
{
    return orvane::test::runPluginTests (argc, argv);
}
