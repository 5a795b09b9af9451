/*
 * Builds the instrument's panel, places its children at fixed design coordinates and keeps them in
 * step with the processor. Change messages and a timer both take a snapshot into shown, which the
 * screens draw from. syncShown compares it with the values seen last and works out the displayed
 * tone, scroll positions and keyboard channel. The timer also polls what the audio engine and the
 * parameters report, and redraws where something differs. Clicks go the other way, as calls and
 * parameter changes.
 */
#include "ui/OrvanePanel.h"

#include "platform/UrlLauncher.h"
#include "plugin/ParameterIds.h"
#include "ui/Palette.h"
#include "ui/PanelArt.h"
#include "ui/PanelTexture.h"
#include "update/UpdateChecker.h"

#include <algorithm>
#include <vector>

namespace
{
namespace ids = orvane::parameterIds;

// One rectangle that resized() and paint() share.
const juce::Rectangle<int> keyboardArea { 30, 560, 880, 136 };
// Seven octaves of 7 white keys plus the top C make 50. This must change together with the two
// notes below, or the keys no longer fill keyboardArea.
constexpr int whiteKeyCount = 50; // notes 24 to 108
constexpr int lowestNote = 24;
constexpr int highestNote = 108;
constexpr float textureScale = 2.0f;

// The size is that of the dots plus a bezel on both sides: 240 by 64 dots at 2.5 take 600 by 160
// before the border is added.
juce::Rectangle<int> lcdBounds (int x, int y, int columns, int rows, float pitch)
{
    const auto border = 2 * ui::LcdScreen::bezel;
    return { x, y, juce::roundToInt (static_cast<float> (columns) * pitch) + border,
             juce::roundToInt (static_cast<float> (rows) * pitch) + border };
}
} // namespace

OrvanePanel::OrvanePanel (OrvanePlayerProcessor& owner)
    : processor (owner),
      keyboard (owner.getKeyboardState()),
      zoneStrip (*this, keyboard),
      library (owner, panelTexture),
      updateChecker (orvane::UpdateChecker::getShared()),
      aboutPanel (owner.wrapperType)
{
    for (auto* key : { &singleKey, &multiKey, &libraryKey, &exportKey, &aboutKey, &mixKey, &diskKey, &partKey, &tvfKey,
                       &vintageKey, &diskPartsKey, &voiceModeKey })
        addAndMakeVisible (key);

    singleKey.onClick = [this] { setPlayMode (0); };
    multiKey.onClick = [this] { setPlayMode (1); };
    libraryKey.onClick = [this] { library.showLibrary(); };
    libraryKey.setTooltip ("Browse disk images (floppy, HFE, ZIP, CD-ROM) and load them into W-30 memory");
    exportKey.onClick = [this] { exportWav(); };
    aboutKey.onClick = [this] { aboutPanel.show(); };

    updatePlate.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Added hidden; the timer shows the plate when the checker reports an update.
    addChildComponent (updatePlate);
    updatePlate.onClick = [this]
    {
        const auto url = updateChecker->getDownloadUrl(); // copied under the checker's lock
        orvane::platform::openUrl (url.toString (true));  // the framework's launch goes through a shell
    };

    updateChecker->checkIfDue();

    // The numbers 0, 1 and 2 are the routing values that the timer compares with these keys and
    // the main screen prints as MIX, DISK and PART.
    mixKey.onClick = [this] { setChoiceParameter (ids::routing, 0); };
    diskKey.onClick = [this] { setChoiceParameter (ids::routing, 1); };
    partKey.onClick = [this] { setChoiceParameter (ids::routing, 2); };
    tvfKey.onClick = [this] { setToggleParameter (ids::filter, ! tvfKey.getToggleState()); };
    // The key is lit for value 1, so a click on a lit key asks for 0 and a click on a dark one for
    // 1.
    vintageKey.onClick = [this] { setChoiceParameter (ids::interp, vintageKey.getToggleState() ? 0 : 1); };
    diskPartsKey.onClick = [this] { processor.restorePartSet(); };
    voiceModeKey.onClick = [this] { showVoiceModeMenu(); };

    voiceModeKey.setTooltip (
        "How the 16 voices are shared: VAL / VAF (shared) or V1-V22 (fixed voices per part, Multi mode)");
    mixKey.setTooltip ("All voices to the main mix");
    diskKey.setTooltip ("Follow the Out Assign stored on the disk (Out 1-8)");
    partKey.setTooltip ("Part A to Out 1, part B to Out 2, ...");
    vintageKey.setTooltip ("Linear interpolation for a grittier sound");
    diskPartsKey.setTooltip ("Restore the Part Set stored on the disk");

    addAndMakeVisible (mainLcd);
    addAndMakeVisible (patchLcd);
    addAndMakeVisible (middleLcd);
    addAndMakeVisible (waveLcd);
    patchLcd.setWantsKeyboardFocus (true);
    middleLcd.setWantsKeyboardFocus (true);
    waveLcd.setWantsKeyboardFocus (true);

    addAndMakeVisible (volumeKnob);
    addAndMakeVisible (tuneKnob);
    addAndMakeVisible (voicesKnob);
    addAndMakeVisible (characterKnob);

    auto& tree = processor.getParameterTree();
    characterAttachment = std::make_unique<SliderAttachment> (tree, ids::character, characterKnob.slider);
    characterKnob.slider.setTextValueSuffix (" %");
    characterKnob.slider.setTooltip (
        "The W-30's analogue output stage: darker treble, low-end warmth, soft saturation and a little hiss");
    volumeAttachment = std::make_unique<SliderAttachment> (tree, ids::volume, volumeKnob.slider);
    tuneAttachment = std::make_unique<SliderAttachment> (tree, ids::tune, tuneKnob.slider);
    polyphonyAttachment = std::make_unique<SliderAttachment> (tree, ids::polyphony, voicesKnob.slider);
    volumeKnob.slider.setTextValueSuffix (" dB");
    tuneKnob.slider.setTextValueSuffix (" c");

    // The attachments carry the value to the parameter by themselves; this callback just brings
    // the main screen up to date.
    for (auto* knob : { &volumeKnob, &tuneKnob, &voicesKnob, &characterKnob })
        knob->slider.onValueChange = [this] { refreshMainLcd(); };

    keyboard.setAvailableRange (lowestNote, highestNote);
    keyboard.setLowestVisibleKey (lowestNote);
    keyboard.setOctaveForMiddleC (4);
    // The whole range fits the width, so there is nothing to scroll to.
    keyboard.setScrollButtonsVisible (false);
    keyboard.setBlackNoteLengthProportion (0.62f);
    // The keys paint their own gaps and shadows, so the stock ones are made transparent.
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::transparentBlack);
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (keyboard);
    addAndMakeVisible (zoneStrip);
    // Added last so that they lie in front of the rest when shown. Both start hidden.
    addChildComponent (library);
    addChildComponent (aboutPanel);

    // Setting the size calls resized() at once, which places the children added above.
    setSize (designWidth, designHeight);

    auto texture = ui::makePanelTexture (textureScale);
    std::swap (panelTexture, texture); // the library holds a reference: keep the member's identity

    // Listening starts before the first sync, so a change after that snapshot still brings a
    // message. statusSeen is set in between because syncShown would otherwise take an old status
    // for a new one and cover the details with it.
    processor.addChangeListener (this);
    statusSeen = processor.getStatus(); // a reason from before the editor opened has had its turn
    syncFromProcessor();
    startTimer (timerIntervalMs);
}

OrvanePanel::~OrvanePanel()
{
    // The processor outlives its editor and would otherwise call a deleted panel.
    processor.removeChangeListener (this);
}

void OrvanePanel::resized()
{
    // Positions are fixed numbers in the panel's design size. The library's height of 544 ends
    // where the zone strip begins (560 - 16), so strip and keyboard stay in reach while it is
    // open; the about panel covers everything.
    const struct
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { singleKey, { 509, 7, 58, 54 } },
        { multiKey, { 563, 7, 58, 54 } },
        { libraryKey, { 634, 7, 74, 54 } },
        { exportKey, { 704, 7, 74, 54 } },
        { aboutKey, { 849, 7, 62, 54 } },
        { mixKey, { 89, 495, 52, 52 } },
        { diskKey, { 136, 495, 52, 52 } },
        { partKey, { 183, 495, 52, 52 } },
        { tvfKey, { 249, 495, 52, 52 } },
        { vintageKey, { 304, 495, 58, 52 } },
        { diskPartsKey, { 379, 495, 72, 52 } },
        { voiceModeKey, { 449, 495, 62, 52 } },
        { updatePlate, { 560, 504, 250, 32 } },
        { mainLcd, lcdBounds (24, 64, 240, 64, 2.5f) },
        { patchLcd, lcdBounds (33, 294, 128, 82, 2.0f) },
        { middleLcd, lcdBounds (338, 294, 144, 82, 2.0f) },
        { waveLcd, lcdBounds (666, 294, 115, 82, 2.0f) },
        { volumeKnob, ui::knobBoundsAround ({ 703, 160 }, 22) },
        { tuneKnob, ui::knobBoundsAround ({ 766, 160 }, 19) },
        { voicesKnob, ui::knobBoundsAround ({ 826, 160 }, 18) },
        { characterKnob, ui::knobBoundsAround ({ 886, 160 }, 18) },
        { keyboard, keyboardArea },
        { zoneStrip, { keyboardArea.getX(), keyboardArea.getY() - 16, keyboardArea.getWidth(), 11 } },
        { library, { 0, 0, getWidth(), 544 } },
        { aboutPanel, getLocalBounds() },
    };

    for (const auto& item : layout)
        item.child.setBounds (item.bounds);

    // 880 / 50 = 17.6 dots for a white key. The width is set only when it differs, which spares
    // the keyboard a needless new layout.
    const auto keyWidth = static_cast<float> (keyboardArea.getWidth()) / whiteKeyCount;
    if (! juce::approximatelyEqual (keyboard.getKeyWidth(), keyWidth))
        keyboard.setKeyWidth (keyWidth);
}

void OrvanePanel::paint (juce::Graphics& g)
{
    if (panelTexture.isValid())
        g.drawImage (panelTexture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (getWidth() > 0)
    {
        g.setColour (ui::palette::panelTopLine);
        g.fillRect (0, 0, getWidth(), 1);
        g.setColour (ui::palette::panelTopShade);
        g.fillRect (0, 1, getWidth(), 1);
    }

    // The area just drawn is kept for mouseDown, so the clickable spot follows the logo.
    logoArea = ui::drawLogo (g, { 26.0f, 5.0f }, 31.0f);

    g.setColour (ui::palette::plateLine);
    g.fillRect (627, 14, 1, 44);
    g.fillRect (838, 14, 1, 44);
    g.fillRect (240, 500, 1, 40);
    g.fillRect (370, 500, 1, 40);

    ui::drawSectionPlate (g, { 670.0f, 65.0f, 248.0f, 195.0f }, "MASTER");
    ui::drawSectionPlate (g, { 25.0f, 280.0f, 295.0f, 215.0f }, "PATCH");
    // This title depends on the mode, which is why syncShown repaints the whole panel when the
    // mode changes.
    ui::drawSectionPlate (g, { 335.0f, 280.0f, 315.0f, 215.0f }, processor.isMultiMode() ? "PART SET" : "TONE");
    ui::drawSectionPlate (g, { 665.0f, 280.0f, 253.0f, 215.0f }, "WAVE");

    ui::drawPanelText (g, "OUTPUT", { 32.0f, 512.0f, 60.0f, 12.0f }, 8.5f, juce::Justification::centredLeft,
                       ui::palette::quietInk);

    // The well starts 3 dots above the keys, at row 557. The limits keep its height from going
    // negative when the panel is shorter than that.
    const auto wellTop = keyboardArea.getY() - 3;
    g.setColour (ui::palette::keyboardWell);
    g.fillRect (keyboardArea.getX() - 4, std::min (getHeight(), wellTop), std::max (keyboardArea.getWidth() + 8, 0),
                std::max (getHeight() - wellTop, 0));
    g.setColour (ui::palette::keyboardStrip);
    g.fillRect (keyboardArea.getX(), wellTop, keyboardArea.getWidth(), 3);
}

void OrvanePanel::mouseDown (const juce::MouseEvent& event)
{
    const auto x = event.position.x, y = event.position.y;
    // The left and top edges belong to the logo, the right and bottom ones do not, so an empty
    // area is never hit.
    if (x >= logoArea.getX() && y >= logoArea.getY() && x < logoArea.getRight() && y < logoArea.getBottom())
        aboutPanel.show();
}

void OrvanePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    syncFromProcessor();
}

// The snapshot must be taken first, as syncShown reads shown. The timer takes its own and calls
// syncShown just when something differs.
void OrvanePanel::syncFromProcessor()
{
    shown = processor.takeSnapshot();
    syncShown();
}

void OrvanePanel::syncShown()
{
    const auto& memory = shown.memory;
    // The old values are copied before the members are overwritten, because the comparisons below
    // need both. The memory pointer is kept here as an identity to compare, not to read through.
    const auto* previousMemory = lastMemory;
    const auto previousPatch = displayedPatch;
    const auto previousMulti = multiMode;
    const auto previousPart = selectedPartSeen;
    const auto previousProgram = programSeen;
    lastMemory = memory.get();
    multiMode = processor.isMultiMode();
    displayedPatch = processor.getDisplayedPatch();
    selectedPartSeen = processor.getSelectedPart();
    programSeen = processor.getCurrentPatch();

    // A new status starts the cover, or ends it when the text is empty. With the same status,
    // choosing another patch, program, mode or part ends the cover early, so the details of the
    // new choice can be seen.
    if (shown.status != statusSeen)
    {
        statusSeen = shown.status;
        statusCoverLeft = statusSeen.isEmpty() ? 0 : statusCoverTicks;
    }
    else if (displayedPatch != previousPatch || programSeen != previousProgram || multiMode != previousMulti
             || selectedPartSeen != previousPart)
        statusCoverLeft = 0;

    const auto tonePlay = processor.getTonePlay();

    // Outside Multi mode a tone being played wins. Otherwise a tone is picked when the memory or
    // patch is new or none is shown yet; in the remaining cases the current one stays, so a tone
    // that timerCallback picked from a played note is not replaced by a later sync.
    if (! multiMode && tonePlay >= 0)
        displayedTone = memory != nullptr ? tonePlay : -1;
    else if (memory == nullptr)
        displayedTone = -1;
    else if (memory.get() != previousMemory || displayedPatch != previousPatch || displayedTone < 0)
    {
        const auto& keymap = memory->patches[static_cast<size_t> (juce::jlimit (0, 15, displayedPatch))].keymapA;
        int romCandidate = -1, ramTone = -1;

        // The first RAM tone present in the keymap wins and ends the search. The first ROM tone is
        // just a fallback: entries 40, 5, 41 give tone 5 if it is present, else 40 if the memory
        // has ROM tones. Entries of 96 and above are skipped.
        for (const auto entry : keymap)
        {
            if (entry < 32)
            {
                if (memory->tones[entry].present)
                {
                    ramTone = entry;
                    break;
                }
            }
            else if (entry < 96 && romCandidate < 0 && memory->hasRomTones)
                romCandidate = entry;
        }

        // If the keymap offers neither, displayedTone keeps the value it had.
        if (ramTone >= 0)
            displayedTone = ramTone;
        else if (romCandidate >= 0)
            displayedTone = romCandidate;
    }

    patchLcd.scrollToShow (displayedPatch);
    middleLcd.scrollToShow (displayedTone);

    // The processor counts channels from 0 and JUCE from 1. The comparison matters because setting
    // the channel cuts held notes, which a sync for another reason should not do.
    const auto channel = processor.getKeyboardChannel() + 1;
    if (keyboard.getMidiChannel() != channel)
        keyboard.setMidiChannel (juce::jlimit (1, 16, channel)); // releases held keys first

    if (multiMode != previousMulti)
        repaint();

    // The library's MEMORY pane shows the memory too: a host restore replaces it under an open library.
    if (memory.get() != previousMemory && library.isVisible())
        library.updateButtons();

    refreshControls();
}

bool OrvanePanel::statusCoversDetails() const
{
    // Both tests are needed: the counter may still run after the snapshot's status has become
    // empty.
    return statusCoverLeft > 0 && shown.status.isNotEmpty();
}

// Restarts the cover even when the text equals the last one, a repeat that syncShown's comparison
// would not notice. Recording it in statusSeen keeps the next sync from treating it as new.
void OrvanePanel::coverWithStatus()
{
    statusSeen = processor.getStatus();
    statusCoverLeft = statusSeen.isEmpty() ? 0 : statusCoverTicks;
    mainLcd.refresh();
}

void OrvanePanel::timerCallback()
{
    const auto updateAvailable = updateChecker->isUpdateAvailable();
    // A lit About key signals an update. No notification is sent, so changing the light does not
    // act like a click.
    if (aboutKey.getToggleState() != updateAvailable)
        aboutKey.setToggleState (updateAvailable, juce::dontSendNotification);

    const auto latest = updateChecker->getLatestVersion();
    if (latest != updatePlate.versionText)
    {
        updatePlate.versionText = latest;
        updatePlate.repaint();
    }

    if (updatePlate.isVisible() != updateAvailable)
        updatePlate.setVisible (updateAvailable);

    shown = processor.takeSnapshot();
    // Catches changes of patch, memory or mode for which no message has come yet. The cover is
    // counted down on the other ticks, and the main screen is redrawn at the moment it reaches 0
    // so that the details return.
    if (processor.getDisplayedPatch() != displayedPatch || shown.memory.get() != lastMemory
        || processor.isMultiMode() != multiMode)
        syncShown();
    else if (statusCoverLeft > 0 && --statusCoverLeft == 0)
        mainLcd.refresh();

    const auto& engine = processor.getEngineStatus();
    bool flashChanged = false;
    for (int i = 0; i < OrvanePlayerProcessor::numParts; ++i)
    {
        // Relaxed loads are enough for values that only steer the display. The counter is compared
        // for any difference, so several notes between two ticks make one flash.
        const auto activity = engine.partActivity[i].load (std::memory_order_relaxed);
        if (activity != partActivitySeen[i])
        {
            partActivitySeen[i] = activity;
            partFlash[i] = flashTicks;
            // A redraw is asked for on new activity and when a flash runs out, not on the ticks
            // between. The marks exist in the part table alone, hence the test for Multi mode
            // below.
            flashChanged = true;
        }
        else if (partFlash[i] > 0 && --partFlash[i] == 0)
            flashChanged = true;
    }
    if (flashChanged && processor.isMultiMode())
        middleLcd.refresh();

    const auto noteCounter = engine.lastNote.counter.load (std::memory_order_relaxed);
    if (noteCounter != lastNoteCounter)
    {
        // Recorded before the tests below, so a note they turn down is not looked at again on the
        // next tick.
        lastNoteCounter = noteCounter;
        const auto tone = engine.lastNote.tone.load (std::memory_order_relaxed);
        const auto part = engine.lastNote.part.load (std::memory_order_relaxed);
        const auto multi = processor.isMultiMode();

        // The display follows the played note, with two exceptions: in Single mode a chosen
        // tone-play tone stays put, and in Multi mode notes of parts other than the selected one
        // are ignored.
        if (tone >= 0 && tone != displayedTone && (multi || processor.getTonePlay() < 0)
            && (! multi || part == processor.getSelectedPart()))
            selectTone (tone);
    }

    // Collects the positions of the voices that play the displayed tone. The list is handed over
    // on each tick, also when it is empty, so positions of voices that have moved on are not kept.
    std::vector<int> positions;
    if (displayedTone >= 0)
        for (const auto& voice : engine.voiceDisplay)
            if (voice.tone.load (std::memory_order_relaxed) == displayedTone)
                positions.push_back (static_cast<int> (voice.position.load (std::memory_order_relaxed)));
    waveLcd.setPlayPositions (std::move (positions));

    const auto routing = static_cast<int> (processor.getRawValue (ids::routing));
    const auto filter = processor.getRawValue (ids::filter) > 0.5f;
    const auto vintage = processor.getRawValue (ids::interp) > 0.5f;
    // The keys' own lights serve as the record of what was shown last, so a parameter changed by
    // the host is noticed here without a listener.
    if (mixKey.getToggleState() != (routing == 0) || diskKey.getToggleState() != (routing == 1)
        || partKey.getToggleState() != (routing == 2) || tvfKey.getToggleState() != filter
        || vintageKey.getToggleState() != vintage)
        refreshControls();
    else if (static_cast<int> (processor.getRawValue (ids::voicemode)) != shownVoiceMode
             || static_cast<int> (processor.getRawValue (ids::polyphony)) != shownPolyphony)
        refreshMainLcd();
}
