#include "ui/MainLcd.h"

namespace ui
{
MainLcd::MainLcd (OrvanePanel& owner) : LcdScreen (240, 64, 2.5f), panel (&owner) {}

void MainLcd::render (LcdCanvas&) {}
} // namespace ui
