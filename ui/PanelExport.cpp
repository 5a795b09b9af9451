/*
 * Both export members have empty bodies, so calling them changes nothing.
 */
#include "ui/OrvanePanel.h"

void OrvanePanel::exportWav() {}

void OrvanePanel::exportTonesTo (const juce::FileChooser&) {}
