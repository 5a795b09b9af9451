#include "ui/ZoneStrip.h"

namespace ui
{
ZoneStrip::ZoneStrip (OrvanePanel& owner, OrvaneKeyboard& keys) : panel (&owner), keyboard (&keys) {}
} // namespace ui
