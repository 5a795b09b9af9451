#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Every colour the panel, its widgets, its overlays and the library draw with, named for what it paints. */
namespace ui::palette
{
// Print on the panel.
inline const juce::Colour ink { 0xFFECECEA };       // captions, labels, titles and knob ticks
inline const juce::Colour quietInk { 0xFF96969B };  // values, notes and the captions of disabled keycaps
inline const juce::Colour plateLine { 0xFF6E6E74 }; // section plates and the separators between panel areas
inline const juce::Colour linkText { 0xFF9FB6FF };  // links and the update plate's first line
inline const juce::Colour updateLinkText { 0xFFFFC46A };

// The panel.
inline const juce::Colour panelTopLine { 0xFF5A5A5E };
inline const juce::Colour panelTopShade { 0xFF2E2E32 };
inline const juce::Colour keyboardWell { 0xFF060607 };
inline const juce::Colour keyboardStrip { 0xFF781216 };

// LEDs.
inline const juce::Colour ledLit { 0xFFFF4A2D };
inline const juce::Colour ledUnlit { 0xFF4A1914 };
inline const juce::Colour ledRim { 0xFF140808 };
inline const juce::Colour ledShine { 0xFFFFD2C0 };
inline const juce::Colour ledGlow { 0x8CFF4A2D };
inline const juce::Colour ledGlowEdge { 0x00FF4A2D };

// Keycaps.
inline const juce::Colour keycapShadow { 0xD0000000 };
inline const juce::Colour keycapBody { 0xFF1C1C1F };
inline const juce::Colour keycapFaceTop { 0xFF54555A };
inline const juce::Colour keycapFaceTopHighlighted { 0xFF5C5D62 };
inline const juce::Colour keycapFaceBottom { 0xFF38393D };
inline const juce::Colour keycapLip { 0xFF2A2B2E };
inline const juce::Colour keycapShine { 0x50FFFFFF };
inline const juce::Colour keycapOutline { 0xFF141416 };

// Knobs.
inline const juce::Colour knobShadow { 0xE0000000 };
inline const juce::Colour knobPointer { 0xFFF5F5F0 };

// The keyboard: white keys, then black keys.
inline const juce::Colour whiteKeyTop { 0xFFEEEBE0 };
inline const juce::Colour whiteKeyBottom { 0xFFD8D4C4 };
inline const juce::Colour whiteKeyLip { 0xFFB6B2A4 };
inline const juce::Colour whiteKeyDownTop { 0xFFD8D4C6 };
inline const juce::Colour whiteKeyDownBottom { 0xFFC4C0B2 };
inline const juce::Colour whiteKeyDownLip { 0xFFA8A496 };
inline const juce::Colour whiteKeyGap { 0xFF3A3A38 };
inline const juce::Colour octaveLabel { 0xFF8A877C };
inline const juce::Colour blackKeyShadow { 0xB0000000 };
inline const juce::Colour blackKeyTop { 0xFF1E1E21 };
inline const juce::Colour blackKeyDownTop { 0xFF2A2A2E };
inline const juce::Colour blackKeyBottom { 0xFF0C0C0D };
inline const juce::Colour blackKeyBand { 0xFF2E2E33 };
inline const juce::Colour blackKeyShine { 0x40FFFFFF };

// LCDs: the dots, the bezel, the glass and the keyboard focus.
inline const juce::Colour lcdLit { 0xFFF2EFE2 }; // also the search box's text and caret
inline const juce::Colour lcdUnlit { 0xFF2C46E8 };
inline const juce::Colour lcdGap { 0xFF4F6CF4 };
inline const juce::Colour bezelTop { 0xFF121214 };
inline const juce::Colour bezelBottom { 0xFF050506 };
inline const juce::Colour bezelOutline { 0xFF3E3E43 };
inline const juce::Colour bezelHighlight { 0x40FFFFFF };
inline const juce::Colour glassSheen { 0x26FFFFFF };
inline const juce::Colour glassSheenEdge { 0x00FFFFFF };
inline const juce::Colour glassVignetteCentre { 0x00000000 };
inline const juce::Colour glassVignette { 0x40300A60 };
inline const juce::Colour glassTopShadow { 0x70000000 };
inline const juce::Colour glassTopShadowEnd { 0x00000000 };
inline const juce::Colour glassGlare { 0x18FFFFFF };
inline const juce::Colour glassGlareEnd { 0x00FFFFFF };
inline const juce::Colour glassFrame { 0xFF000000 };
inline const juce::Colour focusRing { 0x66B4C8FF };
inline const juce::Colour focusHalo { 0x22B4C8FF };

// The zone strip: one colour per tone, in turn.
inline const std::array<juce::Colour, 6> zones { juce::Colour (0xFFFF5032), juce::Colour (0xFFFFA028),
                                                 juce::Colour (0xFF78DC5A), juce::Colour (0xFF50C8FF),
                                                 juce::Colour (0xFFC878FF), juce::Colour (0xFFFFE050) };
inline const juce::Colour zoneStripWell { 0xFF08080A };
inline const juce::Colour zoneStripOutline { 0xFF36363A };
inline const juce::Colour romZoneOutline { 0xFF5A5A62 };          // a ROM tone's zone, drawn hollow
inline const juce::Colour romZoneOutlineDisplayed { 0xFF9A9AA2 }; // ... of the tone the screens show

// The update plate.
inline const juce::Colour updatePlate { 0xFF0B0B0D };
inline const juce::Colour updatePlateOutline { 0xFF3A4A7A };

// The About card.
inline const juce::Colour aboutShade { 0xA0000000 }; // over the panel behind the card
inline const juce::Colour aboutShadow { 0xF0000000 };
inline const juce::Colour aboutCardTop { 0xFF26262A };
inline const juce::Colour aboutCardBottom { 0xFF161618 };
inline const juce::Colour aboutCardOutline { 0xFF4A4A50 };
inline const juce::Colour aboutCardShine { 0x30FFFFFF };

// The library overlay.
inline const juce::Colour libraryShade { 0x40000000 }; // over the panel texture behind the lists
inline const juce::Colour libraryBottomEdge { 0xFF050506 };
inline const juce::Colour searchBox { 0xFF1A2A8C };
inline const juce::Colour searchBoxHint { 0xFF6F7FB8 };
inline const juce::Colour searchBoxOutline { 0xFF3A3A40 };
inline const juce::Colour searchBoxFocusedOutline { 0xFF8FA6FF };
} // namespace ui::palette
