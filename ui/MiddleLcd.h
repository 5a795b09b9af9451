#pragma once

#include "ui/LcdScreen.h"

class OrvanePanel;

namespace ui
{
/** The centre screen: the part table in Multi mode (activity, channel, patch,
    level bar), the tone list in Single mode (choosing a tone starts tone play). */
class MiddleLcd : public LcdScreen
{
public:
    static constexpr int visibleRows = 8;

    explicit MiddleLcd (OrvanePanel& owner);

    void render (LcdCanvas& canvas) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** 0 without a memory, 96 with ROM tones, else 32. */
    int toneCount() const;

    /** Stores tone (-1 when it names no tone of a loaded memory) as the tone-play
        index, broadcasts, and makes it the panel's displayed tone. */
    void startTonePlay (int tone);

    /** The level under dot column x of the bar (119 is 0, 141 is 1), clamped. */
    void setPartLevelFromX (int part, int x);

    void showPatchMenu (int part);
    void showChannelMenu (int part);

    /** Items 1..16 for patches P01..P16, the part's own ticked. */
    juce::PopupMenu makePatchMenu (int part) const;
    /** Item 1 "Off", items 2..17 channels 1..16, the part's own ticked. */
    juce::PopupMenu makeChannelMenu (int part) const;
    /** A menu's chosen item id; 0 (dismissed) changes nothing. */
    void patchMenuChosen (int part, int result);
    void channelMenuChosen (int part, int result);

    /** Moves firstRow so that tone (0 or more) is on screen. */
    void scrollToShow (int tone);

    int firstRow = 0;  // first visible tone of the tone list
    int dragPart = -1; // part whose level bar is being dragged; -1 none

private:
    void renderParts (LcdCanvas& canvas);
    void renderTones (LcdCanvas& canvas);
    bool partKey (int code);
    bool toneKey (int code);

    OrvanePanel* const panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiddleLcd)
};
} // namespace ui
