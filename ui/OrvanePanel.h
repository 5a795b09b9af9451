#pragma once

#include "library/LibraryPanel.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "ui/AboutPanel.h"
#include "ui/HardwareKnob.h"
#include "ui/Keycap.h"
#include "ui/MainLcd.h"
#include "ui/MiddleLcd.h"
#include "ui/OrvaneKeyboard.h"
#include "ui/PatchLcd.h"
#include "ui/UpdatePlate.h"
#include "ui/WaveLcd.h"
#include "ui/ZoneStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orvane
{
class UpdateChecker;
}

/** The front panel, designed at 940 x 700: keycaps, LCDs, knobs, keyboard, the
    library and About overlays and the update notice. Follows the processor
    through its change messages and a 33 ms poll. Message thread only. */
class OrvanePanel : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    static constexpr int designWidth = 940;
    static constexpr int designHeight = 700;
    static constexpr int timerIntervalMs = 33;
    static constexpr int flashTicks = 3;
    static constexpr int statusCoverTicks = 150; // about five seconds

    explicit OrvanePanel (OrvanePlayerProcessor& processor);
    ~OrvanePanel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void timerCallback() override;

    /** Takes a snapshot of the processor and re-reads the rest: displayed patch
        and tone, list scrolling, the keyboard's channel, then refreshControls. */
    void syncFromProcessor();

    /** Toggle and enable states from the processor; refreshes the screens. */
    void refreshControls();

    /** Refreshes the main LCD and notes the voice mode and polyphony it shows. */
    void refreshMainLcd();

    /** Whether the reason of a failed load still covers the main LCD's title and MODE lines. */
    bool statusCoversDetails() const;

    /** Covers them with the processor's status afresh: a load that failed as the last one did. */
    void coverWithStatus();

    void setPlayMode (int mode); // 0 Single, 1 Multi
    void setToggleParameter (const juce::String& parameterId, bool on);
    void setChoiceParameter (const juce::String& parameterId, int index);
    void showVoiceModeMenu();
    juce::PopupMenu makeVoiceModeMenu();
    void voiceModeChosen (int result); // the menu's item id; 0 when dismissed
    void selectPatch (int patch);      // 0..15
    void stepTone (int direction);     // +1 or -1
    void selectTone (int tone);        // 0..95
    void exportWav();
    void exportTonesTo (const juce::FileChooser& chooser);
    void exportTonesTo (const juce::File& chosen); // empty: cancelled
    static void showInformationBox (const juce::String& title, const juce::String& text);

    OrvanePlayerProcessor& processor;
    // Every screen renders from this, taken once per change message and timer tick.
    OrvanePlayerProcessor::Snapshot shown;
    juce::Image panelTexture; // design scale 2; the library paints with it by reference

    ui::Keycap singleKey { "SINGLE", true };
    ui::Keycap multiKey { "MULTI", true };
    ui::Keycap libraryKey { "LIBRARY", false };
    ui::Keycap exportKey { "EXPORT WAV", false };
    ui::Keycap aboutKey { "ABOUT", true };
    ui::Keycap mixKey { "MIX", true };
    ui::Keycap diskKey { "DISK", true };
    ui::Keycap partKey { "PART", true };
    ui::Keycap tvfKey { "TVF", true };
    ui::Keycap vintageKey { "VINTAGE", true };
    ui::Keycap diskPartsKey { "DISK PARTS", false };
    ui::Keycap voiceModeKey { "V-MODE", false };

    ui::MainLcd mainLcd { *this };
    ui::PatchLcd patchLcd { *this };
    ui::MiddleLcd middleLcd { *this };
    ui::WaveLcd waveLcd { *this };

    ui::HardwareKnob volumeKnob { "VOLUME" };
    ui::HardwareKnob tuneKnob { "TUNE" };
    ui::HardwareKnob voicesKnob { "VOICES" };
    ui::HardwareKnob characterKnob { "CHARACTER" };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> volumeAttachment;
    std::unique_ptr<SliderAttachment> tuneAttachment;
    std::unique_ptr<SliderAttachment> polyphonyAttachment;
    std::unique_ptr<SliderAttachment> characterAttachment;

    ui::OrvaneKeyboard keyboard;
    ui::ZoneStrip zoneStrip;
    ui::LibraryPanel library;
    ui::UpdatePlate updatePlate;
    std::shared_ptr<orvane::UpdateChecker> updateChecker;
    ui::AboutPanel aboutPanel;
    // JUCE shows tips only through a tooltip window; parented here, tips
    // appear inside the plug-in window at the editor's scale.
    juce::TooltipWindow tooltipWindow { this };

    juce::Rectangle<float> logoArea; // where paint last drew the logo
    std::unique_ptr<juce::FileChooser> folderChooser;
    // Shows the export's result; tests replace it to read the texts.
    std::function<void (const juce::String& title, const juce::String& text)> showInfoBox = showInformationBox;
    const orvane::memory::SoundMemory* lastMemory = nullptr; // compared by identity only
    int displayedPatch = -1;
    bool multiMode = false;
    int displayedTone = -1; // 0..95; -1 none
    int partActivitySeen[OrvanePlayerProcessor::numParts] {};
    int partFlash[OrvanePlayerProcessor::numParts] {}; // timer ticks left
    int lastNoteCounter = 0;
    // A failed load's reason covers the patch details until the patch, program, mode or part
    // changes, or for statusCoverTicks: the musician gets the patch back.
    juce::String statusSeen;
    int statusCoverLeft = 0; // timer ticks
    int selectedPartSeen = 0;
    int programSeen = -1; // in Multi mode a program change moves no displayed patch
    // The voice mode and polyphony the main LCD last showed: no keycap LED follows
    // them, so the timer compares these to catch host automation.
    int shownVoiceMode = -1;
    int shownPolyphony = -1;

private:
    /** syncFromProcessor on the snapshot already taken. */
    void syncShown();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanePanel)
};
