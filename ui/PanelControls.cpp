#include "ui/OrvanePanel.h"

void OrvanePanel::refreshControls()
{
    auto raw = [this] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };

    const auto multi = raw ("mode") > 0.5f;
    const auto routing = static_cast<int> (raw ("routing"));
    const auto hasMemory = processor.memory != nullptr;

    singleKey.setToggleState (! multi, juce::dontSendNotification);
    multiKey.setToggleState (multi, juce::dontSendNotification);
    mixKey.setToggleState (routing == 0, juce::dontSendNotification);
    diskKey.setToggleState (routing == 1, juce::dontSendNotification);
    partKey.setToggleState (routing == 2, juce::dontSendNotification);
    tvfKey.setToggleState (raw ("filter") > 0.5f, juce::dontSendNotification);
    vintageKey.setToggleState (raw ("interp") > 0.5f, juce::dontSendNotification);

    diskPartsKey.setEnabled (multi && hasMemory);
    exportKey.setEnabled (hasMemory);

    mainLcd.refresh();
    patchLcd.refresh();
    middleLcd.refresh();
    waveLcd.refresh();
    zoneStrip.repaint();
}

void OrvanePanel::selectTone (int tone)
{
    if (processor.memory == nullptr || tone < 0 || tone > 95)
        return;

    displayedTone = tone;
    middleLcd.scrollToShow (tone);
    middleLcd.refresh();
    waveLcd.refresh();
    zoneStrip.repaint();
}

void OrvanePanel::setPlayMode (int) {}

void OrvanePanel::setToggleParameter (const juce::String&, bool) {}

void OrvanePanel::setChoiceParameter (const juce::String&, int) {}

void OrvanePanel::showVoiceModeMenu() {}

void OrvanePanel::selectPatch (int) {}

void OrvanePanel::stepTone (int) {}

bool OrvanePanel::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void OrvanePanel::filesDropped (const juce::StringArray&, int, int) {}
