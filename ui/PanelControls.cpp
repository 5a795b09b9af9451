// OrvanePanel's controls: parameters, play and voice modes, patch and tone choice, and dropped disk files.
#include "ui/OrvanePanel.h"

#include "diskimage/DiskImage.h"
#include "diskimage/FloppyImage.h"
#include "engine/VoiceReservations.h"
#include "plugin/ParameterIds.h"
#include "ui/LcdText.h"

namespace
{
namespace ids = orvane::parameterIds;

constexpr int fixedModeCount = 22; // V1..V22; menu ids are the voice mode index + 1

/** "A8 B8" for V8: part letter and voice count, parts without voices left out. */
juce::String reservationLabel (int mode)
{
    juce::StringArray parts;
    // Here mode counts from 1 while the table's rows count from 0, so V1 reads row 0.
    for (int part = 0; part < OrvanePlayerProcessor::numParts; ++part)
        if (const auto voices = orvane::voiceReservations[mode - 1][part]; voices > 0)
            parts.add (ui::partLetter (part) + juce::String (voices));
    return parts.joinIntoString (" ");
}
} // namespace

// Pulls the panel's visible state from the processor. The keys are set without notification,
// because a notified toggle could run a key's own handler and write a parameter back while the
// panel is only catching up.
void OrvanePanel::refreshControls()
{
    const auto multi = processor.getRawValue (ids::mode) > 0.5f;
    const auto routing = static_cast<int> (processor.getRawValue (ids::routing));
    const auto hasMemory = processor.getMemory() != nullptr;

    singleKey.setToggleState (! multi, juce::dontSendNotification);
    multiKey.setToggleState (multi, juce::dontSendNotification);
    mixKey.setToggleState (routing == 0, juce::dontSendNotification);
    diskKey.setToggleState (routing == 1, juce::dontSendNotification);
    partKey.setToggleState (routing == 2, juce::dontSendNotification);
    tvfKey.setToggleState (processor.getRawValue (ids::filter) > 0.5f, juce::dontSendNotification);
    vintageKey.setToggleState (processor.getRawValue (ids::interp) > 0.5f, juce::dontSendNotification);

    diskPartsKey.setEnabled (multi && hasMemory);
    exportKey.setEnabled (hasMemory);

    refreshMainLcd();
    patchLcd.refresh();
    middleLcd.refresh();
    waveLcd.refresh();
    zoneStrip.repaint();
}

void OrvanePanel::refreshMainLcd()
{
    shownVoiceMode = static_cast<int> (processor.getRawValue (ids::voicemode));
    shownPolyphony = static_cast<int> (processor.getRawValue (ids::polyphony));
    mainLcd.refresh();
}

// Writes no parameter, only what the panel displays. An index outside 0 to 95, or a call with no
// memory loaded, leaves the old tone displayed.
void OrvanePanel::selectTone (int tone)
{
    if (processor.getMemory() == nullptr || tone < 0 || tone > 95)
        return;

    // Must come before the redraws: the wave screen and the zone strip read displayedTone when
    // they draw.
    displayedTone = tone;
    middleLcd.scrollToShow (tone);
    middleLcd.refresh();
    waveLcd.refresh();
    zoneStrip.repaint();
}

void OrvanePanel::setPlayMode (int mode)
{
    setChoiceParameter (ids::mode, mode);
    syncFromProcessor();
}

void OrvanePanel::setToggleParameter (const juce::String& parameterId, bool on)
{
    // The host takes normalised values, so off and on are the two ends of 0 to 1. An id missing
    // from the tree is skipped, yet the controls are still refreshed.
    if (auto* parameter = processor.getParameterTree().getParameter (parameterId))
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);

    refreshControls();
}

void OrvanePanel::setChoiceParameter (const juce::String& parameterId, int index)
{
    if (auto* parameter = processor.getParameterTree().getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (index)));

    refreshControls();
}

juce::PopupMenu OrvanePanel::makeVoiceModeMenu()
{
    const auto* parameter = processor.getParameterTree().getParameter (ids::voicemode);
    // getValue() is normalised; converting it back and rounding gives the whole choice index that
    // the ticks compare with.
    const auto current = juce::roundToInt (
        parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));

    juce::PopupMenu fixed;
    // Vn is choice n + 1, after VAL and VAF, and a menu id is one more than its choice because 0
    // means the menu was dismissed. V8 is thus choice 9 with id 10, which voiceModeChosen turns
    // back into 9.
    for (int n = 1; n <= fixedModeCount; ++n)
        fixed.addItem (n + 2, "V" + juce::String (n) + "   " + reservationLabel (n), true, current == n + 1);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Voice Mode");
    menu.addItem (1, "VAL - shared, last note priority", true, current == 0);
    menu.addItem (2, "VAF - shared, first note priority", true, current == 1);
    menu.addSubMenu ("Fixed per part (Multi mode)", fixed, true, nullptr, current > 1);
    return menu;
}

void OrvanePanel::voiceModeChosen (int result)
{
    if (result > 0)
    {
        auto* parameter = processor.getParameterTree().getParameter (ids::voicemode);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (result - 1)));
    }

    refreshControls();
}

void OrvanePanel::showVoiceModeMenu()
{
    // A host may close the editor while the menu is open: the callback then
    // runs later on a deleted panel unless it checks first.
    makeVoiceModeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&voiceModeKey),
                                       [panel = juce::Component::SafePointer<OrvanePanel> (this)] (int result)
                                       {
                                           if (panel != nullptr)
                                               panel->voiceModeChosen (result);
                                       });
}

// In multi mode the choice applies to the selected part, so the same click or key acts differently
// in each play mode.
void OrvanePanel::selectPatch (int patch)
{
    if (processor.isMultiMode())
        processor.setPartPatch (processor.getSelectedPart(), patch);
    else
        processor.selectPatch (patch);
}

void OrvanePanel::stepTone (int direction)
{
    const auto memory = processor.getMemory();
    if (memory == nullptr)
        return;

    const auto count = memory->hasRomTones ? 96 : 32;

    // With a direction of 1 or -1 this tries each index once, nearest first, and stops at the
    // first tone that qualifies. If none does, the display stays as it is.
    for (int i = 1; i <= count; ++i)
    {
        // C++'s % keeps the dividend's sign, so count is added before the second %: from tone 0
        // with direction -1 and count 32, -1 becomes 31.
        const auto k = ((displayedTone + direction * i) % count + count) % count;
        const auto& tone = *memory->getTone (k);

        // From 32 up a name alone is enough, so a named tone that is not present can still be
        // reached; below 32 the tone must be present.
        if (tone.present || (k >= 32 && ! tone.name.empty()))
        {
            selectTone (k);
            return;
        }
    }
}

bool OrvanePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && ! juce::File (files[0]).isDirectory();
}

void OrvanePanel::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    const juce::File file (files[0]);
    const auto image = orvane::DiskImage::open (file);

    if (image.kind == orvane::DiskImage::volumeImage && image.error.isEmpty())
    {
        library.openDroppedImage (file);
        return;
    }

    // An error from DiskImage does not end the drop by itself: a file within the floppy size limit
    // still goes to loadImageFile.
    if (image.error.isNotEmpty() && file.getSize() > orvane::maxFloppyFileBytes)
        processor.setStatus (file.getFileName() + ": " + image.error); // too big for the floppy path to explain
    else if (processor.loadImageFile (file))
        return;

    coverWithStatus(); // also when the reason reads as the last drop's did
}
