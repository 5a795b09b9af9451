/*
 * Reports the single root "/" without checking it, so the list is never empty.
 */
#include "platform/Drives.h"

namespace orvane::platform
{

juce::Array<Drive> listDrives()
{
    return { Drive { juce::File ("/"), {} } };
}

} // namespace orvane::platform
