/*
 * Times the LCD drawing from its parts up to whole paints: the dot picture alone, a screen painted
 * with or without a refresh, the wave LCD with moving cursors, and the panel's texture. The first
 * two draw the same text rows, so their figures can be compared. Paints go into an ARGB image
 * under a 2x transform, so no window is needed.
 */
#include "support/MemoryImageBuilder.h"
#include "support/TemporaryHome.h"
#include "ui/LcdScreen.h"
#include "ui/OrvanePanel.h"
#include "ui/PanelTexture.h"
#include "update/UpdateChecker.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr int columns = 240, rows = 64; // the largest screen
constexpr float dotPitch = 2.5f;
constexpr float editorScale = 2.0f;

void drawTextRows (ui::LcdCanvas& canvas)
{
    // A row takes 7 dots and a pitch of 9. On 64 rows that gives seven lines, at y = 0 to 54; one
    // at 63 would need 70.
    for (int y = 0; y + 7 <= canvas.height; y += 9)
        canvas.drawText (0, y, "P11 GRAND PIANO  T05 STRINGS A  V22 MIX", true, 1);
}

struct BenchScreen : ui::LcdScreen
{
    BenchScreen() : ui::LcdScreen (columns, rows, dotPitch)
    {
        // 240 x 2.5 + 22 = 622 by 64 x 2.5 + 22 = 182, which makes the 2x target 1244 x 364
        // pixels.
        setSize (juce::roundToInt (columns * dotPitch) + 22, juce::roundToInt (rows * dotPitch) + 22);
    }

    void render (ui::LcdCanvas& canvas) override { drawTextRows (canvas); }
};

/** Rebuilding the dot picture alone: 1800 x 480 pixels. */
void lcdDotImage (benchmark::State& state)
{
    ui::LcdCanvas canvas;
    canvas.resize (columns, rows);
    drawTextRows (canvas);
    // Kept across iterations, so from the second one on buildDotImage is handed the image the last
    // call left.
    juce::Image image;

    for (auto _ : state)
    {
        ui::LcdScreen::buildDotImage (canvas, dotPitch, image);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (lcdDotImage)->Unit (benchmark::kMillisecond);

/** A whole paint in the editor at 2x: with refresh (render, rebuild, composite) or cached. */
void lcdPaintAtEditorScale (benchmark::State& state)
{
    const bool refreshEachTime = state.range (0) != 0;
    BenchScreen screen;
    juce::Image target (juce::Image::ARGB, juce::roundToInt (static_cast<float> (screen.getWidth()) * editorScale),
                        juce::roundToInt (static_cast<float> (screen.getHeight()) * editorScale), true);

    for (auto _ : state)
    {
        if (refreshEachTime)
            screen.refresh();

        // A new Graphics each time, because addTransform adds to the transform already there: a
        // shared one would scale by 2, then 4, then 8.
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (editorScale));
        screen.paintEntireComponent (g, false);
    }
}
BENCHMARK (lcdPaintAtEditorScale)->Arg (1)->Arg (0)->ArgName ("refresh")->Unit (benchmark::kMillisecond);

/** The wave LCD of a tone filling a whole bank while four voices play it: each
    tick moves the cursors, so every paint renders, rebuilds and composites.
    paint:0 measures the render into the canvas alone. */
void waveLcdWithMovingCursors (benchmark::State& state)
{
    using orvane::test::MemoryImageBuilder;
    const bool paint = state.range (0) != 0;
    constexpr int length = MemoryImageBuilder::samplesPerBank;
    MemoryImageBuilder disk;
    disk.tone (0).blocks (0, 0, MemoryImageBuilder::blocksPerBank).points (0, length - 1, 1000).sine (997.0);
    disk.patch (0).mapA (0);

    orvane::UpdateChecker::setManifestUrl ({});
    OrvanePlayerProcessor processor;
    processor.loadImageBytes (disk.build(), "BENCH", {});
    OrvanePanel panel (processor);
    panel.syncFromProcessor();
    // With the timer stopped, the panel's own ticks cannot run alongside the loop, which sets the
    // positions itself.
    panel.stopTimer();
    auto& lcd = panel.waveLcd;
    juce::Image target (juce::Image::ARGB, juce::roundToInt (static_cast<float> (lcd.getWidth()) * editorScale),
                        juce::roundToInt (static_cast<float> (lcd.getHeight()) * editorScale), true);

    ui::LcdCanvas canvas;
    canvas.resize (115, 82);

    int tick = 0;
    for (auto _ : state)
    {
        ++tick;
        // The four strides differ, so the cursors move at different speeds; the remainder wraps
        // each to 0 to length - 1.
        lcd.setPlayPositions (
            { 1000 * tick % length, 1500 * tick % length, 2000 * tick % length, 3000 * tick % length });
        if (! paint)
        {
            // The canvas is reused, so the last tick's drawing is cleared first.
            canvas.clear();
            lcd.render (canvas);
            continue;
        }

        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (editorScale));
        lcd.paintEntireComponent (g, false);
    }
}
BENCHMARK (waveLcdWithMovingCursors)->Arg (0)->Arg (1)->ArgName ("paint")->Unit (benchmark::kMillisecond);

void panelTexture (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::makePanelTexture (editorScale).getPixelData());
}
BENCHMARK (panelTexture)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const orvane::test::TemporaryHome home; // the editor reads and writes per-user files
    // Declared after the temporary home, so JUCE is shut down before that home is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
