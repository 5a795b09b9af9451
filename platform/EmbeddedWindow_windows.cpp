/*
 * Empty bodies for the shared interface: there are no X errors to drop here.
 */
#include "platform/EmbeddedWindow.h"

namespace orvane::platform
{

void ignoreNativeFocusChanges (juce::ComponentPeer&)
{
}

NativeErrorGuard::NativeErrorGuard() = default;
NativeErrorGuard::~NativeErrorGuard() = default;

} // namespace orvane::platform
