#include "platform/EmbeddedWindow.h"

namespace orvane::platform
{

void ignoreNativeFocusChanges (juce::ComponentPeer&) {}

} // namespace orvane::platform
