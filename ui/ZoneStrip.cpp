/*
 * Draws one block per key for the tone it plays and lets a click on the strip display that tone.
 * Black keys have the upper half and white keys the lower, and painting and clicking share this
 * split. Key positions come from the keyboard component, so the blocks follow its layout and
 * range; they are in its coordinates and must be shifted to the strip's. Both paths look up the
 * patch and its keymap through the same helpers.
 */
#include "ui/ZoneStrip.h"

#include "ui/OrvaneKeyboard.h"
#include "ui/OrvanePanel.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr int firstKeymapKey = 12; // layer-A entry 0
constexpr int lastKeymapKey = 120;
constexpr int noTone = 96; // keymap entries from here on play nothing

bool isBlackKey (int key)
{
    // The mask has bits 1, 3, 6, 8 and 10 set, the black keys counted up from C. Key 61 leaves 1,
    // so it is black; key 60 leaves 0, so it is white.
    return ((1 << (key % 12)) & 0x54A) != 0;
}

// The processor's displayed patch in the memory, or null without one.
const orvane::memory::Patch* displayedPatch (const OrvanePlayerProcessor& processor,
                                             const orvane::memory::SoundMemory* memory)
{
    const auto p = processor.getDisplayedPatch();
    if (memory == nullptr || p < 0 || p >= static_cast<int> (memory->patches.size()))
        return nullptr;
    return &memory->patches[static_cast<size_t> (p)];
}

// Gives -1 both for a key outside the keymap and for an entry that plays nothing. Key 60 reads
// entry 48.
int keymapTone (const orvane::memory::Patch& patch, int key)
{
    if (key < firstKeymapKey || key > lastKeymapKey)
        return -1;
    const int entry = patch.keymapA[key - firstKeymapKey];
    return entry < noTone ? entry : -1;
}

// Each channel v becomes 255 - (255 - v) x 0.625: the displayed tone's blocks.
juce::Colour lightened (juce::Colour c)
{
    // For example, 100 becomes 255 - 155 x 0.625 = 158.125, cut to 158.
    auto lift = [] (juce::uint8 v) { return static_cast<juce::uint8> (255.0f - (255.0f - v) * 0.625f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

namespace ui
{
juce::Colour zoneColour (int tone)
{
    // The remainder keeps the index inside the palette, so tones one palette length apart share a
    // colour.
    return palette::zones[(size_t) tone % palette::zones.size()];
}

ZoneStrip::ZoneStrip (OrvanePanel& owner, OrvaneKeyboard& keys) : panel (&owner), keyboard (&keys)
{
}

float ZoneStrip::keyCentre (int key) const
{
    return keyboard->getRectangleForKey (key).getCentreX();
}

void ZoneStrip::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto half = h / 2.0f;
    const auto blockHeight = half - 2.5f;

    g.setColour (palette::zoneStripWell);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (palette::zoneStripOutline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);

    const auto& processor = panel->processor;
    const auto& memory = panel->shown.memory;
    const auto* patch = displayedPatch (processor, memory.get());
    if (memory == nullptr || patch == nullptr)
        return;

    const auto tonePlay = processor.getTonePlay();
    // With a single tone playing outside multi mode, the keymap is passed over and every key shows
    // that tone.
    const auto playsOneTone = ! processor.isMultiMode() && tonePlay >= 0;
    // Both positions are relative to the parent, so their difference turns keyboard x into strip
    // x. mouseDown applies the opposite shift.
    const auto toStrip = static_cast<float> (keyboard->getX() - getX());

    for (int key = keyboard->getRangeStart(); key <= keyboard->getRangeEnd(); ++key)
    {
        const auto t = playsOneTone ? tonePlay : keymapTone (*patch, key);
        const auto* tone = memory->getTone (t);
        if (tone == nullptr || ! (tone->present || tone->romTone))
            continue;

        const auto black = isBlackKey (key);
        const auto u = black ? 6.0f : 9.0f;
        // In a strip 40 high the blocks are 17.5 high: black ones run from 1.75 to 19.25 and white
        // ones from 20.75 to 38.25.
        const auto cy = black ? half / 2.0f + 0.5f : 1.5f * half - 0.5f;
        const juce::Rectangle<float> block { keyCentre (key) + toStrip - u / 2.0f, cy - blockHeight / 2.0f, u,
                                             blockHeight };
        const auto displayed = t == panel->displayedTone;

        // A present tone gets a filled block with a faint halo, a ROM tone that is not present
        // only an outline.
        if (tone->present)
        {
            const auto c = zoneColour (t);
            g.setColour (c.withAlpha (static_cast<juce::uint8> (0x40)));
            g.fillRoundedRectangle (block.expanded (2.0f), 2.0f);
            g.setColour (displayed ? lightened (c) : c);
            g.fillRoundedRectangle (block, 1.0f);
        }
        else
        {
            g.setColour (displayed ? palette::romZoneOutlineDisplayed : palette::romZoneOutline);
            g.drawRoundedRectangle (block.reduced (0.5f), 1.0f, 1.0f);
        }
    }
}

// Takes x in the keyboard's coordinates and finds the nearest key of one colour, so a click
// between two blocks still hits one. Returns -1 when the range holds no key of that colour.
int ZoneStrip::keyAt (float x, bool black) const
{
    int best = -1;
    float bestDistance = 1e9f;
    for (int key = keyboard->getRangeStart(); key <= keyboard->getRangeEnd(); ++key)
    {
        if (isBlackKey (key) != black)
            continue;
        const auto distance = std::abs (keyCentre (key) - x);
        if (distance < bestDistance) // strictly: on a tie the lower key stays
        {
            best = key;
            bestDistance = distance;
        }
    }
    return best;
}

void ZoneStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto memory = panel->processor.getMemory();
    const auto* patch = displayedPatch (panel->processor, memory.get());
    if (patch == nullptr)
        return;

    const auto x = static_cast<float> (getX() - keyboard->getX()) + event.position.x;
    const auto key = keyAt (x, event.position.y < static_cast<float> (getHeight()) / 2.0f);
    // A key of -1 lies below the keymap, so it comes back as -1 and selects nothing.
    const auto t = keymapTone (*patch, key);
    if (t >= 0)
        panel->selectTone (t); // the keymap's tone, never the tone-play index
}
} // namespace ui
