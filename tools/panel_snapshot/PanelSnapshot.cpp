// Writes the front panel as a host shows it, at scale 1 and 2, without a display:
//   panel_snapshot [--disk FILE] [--area N] [--mode single|multi] [--about] [--library] [--text]
//                  [--out FOLDER] [--export-to FOLDER] [--home DIR]
#include "diskimage/DiskImage.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "plugin/ParameterIds.h"
#include "resources/LcdFont5x7.h"
#include "support/LcdTextReader.h"
#include "support/TemporaryHome.h"
#include "ui/OrvanePlayerEditor.h"
#include "update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include <cstdlib>

namespace
{
/** The value after an option ("--disk FILE"); empty when absent. */
juce::String valueOf (const juce::StringArray& args, const char* option)
{
    const auto index = args.indexOf (option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

int fail (const juce::String& message)
{
    std::cerr << "panel_snapshot: " << message << "\n";
    return 1;
}

/** A floppy or HFE file loads whole; a hard-disk, ZIP or CD image loads one area. */
bool loadDisk (OrvanePlayerProcessor& processor, const juce::File& file, int area, juce::String& error)
{
    const auto image = orvane::DiskImage::open (file);
    if (image.kind != orvane::DiskImage::volumeImage || image.error.isNotEmpty())
    {
        if (! processor.loadImageFile (file))
            error = processor.getStatus();
        return error.isEmpty();
    }

    if (area < 0 || area >= static_cast<int> (image.areas.size()))
    {
        error = "no area " + juce::String (area) + " (the image has " + juce::String (image.areas.size()) + ")";
        return false;
    }

    const auto bytes = image.loadArea (area, error);
    const auto& name = image.areas[static_cast<size_t> (area)].name;
    if (bytes.empty() || ! processor.installImage (bytes, name, file.getFullPathName(), image.areaMachineType()))
    {
        if (error.isEmpty())
            error = processor.getStatus();
        return false;
    }
    return true;
}

/** The runs of readable text on one dot row, by their first dot. Text sits on
    no common grid (right-aligned labels, badges), so every phase of the
    character advance is read and the longest of overlapping runs kept. */
std::map<int, juce::String> textRuns (const ui::LcdCanvas& canvas, int y, bool lit, int scale)
{
    const LcdTextReader reader (canvas, lit, scale);
    const auto advance = 6 * scale;
    std::vector<std::pair<int, juce::String>> found;

    for (int phase = 0; phase < advance; ++phase)
    {
        int start = -1;
        juce::String run;
        const auto close = [&]
        {
            // Shifted cells of a glyph can read as "_" or "-": a run needs a letter or digit.
            if (start >= 0 && run.trim().length() >= 2
                && run.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
                found.emplace_back (start, run.trimEnd());
            start = -1;
            run.clear();
        };

        for (int x = phase; x + advance <= canvas.width + scale; x += advance)
        {
            const auto c = reader.charAt (x, y);
            if (c == LcdTextReader::unknownCell)
                close();
            else if (start >= 0 || c != ' ')
            {
                start = start < 0 ? x : start;
                run += juce::String::charToString (c);
            }
        }
        close();
    }

    std::sort (found.begin(), found.end(),
               [] (const auto& a, const auto& b) { return a.second.length() > b.second.length(); });
    std::map<int, juce::String> runs;
    for (const auto& run : found)
    {
        const auto x = run.first;
        const auto end = x + run.second.length() * advance;
        const auto overlaps = std::any_of (runs.begin(), runs.end(),
                                           [&] (const auto& kept) {
                                               return x < kept.first + kept.second.length() * advance
                                                      && kept.first < end;
                                           });
        if (! overlaps)
            runs[x] = run.second;
    }
    return runs;
}

/** Every line of text a screen shows, lit or inverted ("*"), at scale 1 or 2
    ("2x"), with its dot row; each run is placed at its first dot / 6. */
void printScreen (const char* name, const ui::LcdScreen& screen)
{
    std::cout << "[" << name << "]\n";
    const auto& canvas = screen.getCanvas();

    for (int y = 0; y + ui::lcdGlyphRows <= canvas.height; ++y)
        for (const auto scale : { 1, 2 })
            for (const auto lit : { true, false })
            {
                const auto runs = textRuns (canvas, y, lit, scale);
                if (runs.empty())
                    continue;

                juce::String line;
                for (const auto& [x, text] : runs)
                    line = line.paddedRight (' ', x / 6 + (line.isEmpty() ? 0 : 1)) + text;
                std::cout << juce::String (y).paddedLeft (' ', 3) << (lit ? " " : "*") << (scale == 2 ? "2x " : "   ")
                          << line << "\n";
            }
}

/** Runs the EXPORT WAV flow as if the folder had been chosen; prints its message. False when it wrote nothing
    and showed nothing (no memory). */
bool exportTones (OrvanePlayerProcessor& processor, const juce::File& folder)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* panelEditor = dynamic_cast<OrvanePlayerEditor*> (editor.get());
    auto reported = false;

    if (panelEditor != nullptr)
    {
        panelEditor->panel.showInfoBox = [&reported] (const juce::String& title, const juce::String& text)
        {
            std::cout << title << ": " << text << "\n";
            reported = true;
        };
        panelEditor->panel.exportTonesTo (folder);
    }

    processor.editorBeingDeleted (editor.get());
    return reported;
}

/** The About card's information screen. */
const ui::LcdScreen* aboutScreen (ui::AboutPanel& about)
{
    for (auto* child : about.getChildren())
        if (auto* screen = dynamic_cast<ui::AboutPanel::InfoLcd*> (child))
            return screen;
    return nullptr;
}

bool writeSnapshot (OrvanePlayerProcessor& processor, float scale, const juce::File& file, bool showAbout,
                    bool showLibrary, bool printText)
{
    processor.setEditorScale (scale);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* panelEditor = dynamic_cast<OrvanePlayerEditor*> (editor.get());
    if (panelEditor == nullptr)
        return false;

    auto& panel = panelEditor->panel;
    auto& library = panel.library;
    if (showLibrary)
        library.showLibrary();
    if (showAbout)
        panel.aboutPanel.show();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    if (printText)
    {
        printScreen ("main", panel.mainLcd);
        printScreen ("patch", panel.patchLcd);
        printScreen ("middle", panel.middleLcd);
        printScreen ("wave", panel.waveLcd);
        if (const auto* about = showAbout ? aboutScreen (panel.aboutPanel) : nullptr)
            printScreen ("about", *about);
        if (showLibrary)
        {
            printScreen ("browser", library.browserList);
            printScreen ("disk", library.diskList);
            printScreen ("memory", library.memoryList);
            printScreen ("status", library.statusLcd);
        }
    }

    processor.editorBeingDeleted (editor.get());
    editor = nullptr;

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    // The per-user files come from HOME, which JUCE reads when it starts: a given folder as it is
    // (a real or damaged one), else a fresh temporary one.
    const auto homeFolder = valueOf (args, "--home");
    std::optional<orvane::test::TemporaryHome> temporaryHome;
    if (homeFolder.isEmpty())
        temporaryHome.emplace();
    else if (const auto home = juce::File::getCurrentWorkingDirectory().getChildFile (homeFolder); home.isDirectory())
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    else
        return fail ("no folder " + home.getFullPathName());

    orvane::UpdateChecker::setManifestUrl ({});
    juce::ScopedJuceInitialiser_GUI juce;

    const auto mode = valueOf (args, "--mode");
    if (mode.isNotEmpty() && mode != "single" && mode != "multi")
        return fail ("--mode takes single or multi");

    const auto out = valueOf (args, "--out");
    const auto outFolder = out.isEmpty() ? juce::File::getCurrentWorkingDirectory()
                                         : juce::File::getCurrentWorkingDirectory().getChildFile (out);
    if (! outFolder.isDirectory())
        return fail ("no folder " + outFolder.getFullPathName());

    OrvanePlayerProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 256);
    processor.prepareToPlay (44100.0, 256);

    const auto disk = valueOf (args, "--disk");
    if (disk.isNotEmpty())
    {
        juce::String error;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (disk);
        if (! loadDisk (processor, file, valueOf (args, "--area").getIntValue(), error))
            return fail (error);
    }

    if (auto* parameter = processor.getParameterTree().getParameter (orvane::parameterIds::mode))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (mode == "multi" ? 1.0f : 0.0f));
    processor.dispatchPendingMessages();

    const auto exportTo = valueOf (args, "--export-to");
    if (exportTo.isNotEmpty())
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (exportTo);
        if (! folder.isDirectory())
            return fail ("no folder " + folder.getFullPathName());
        if (! exportTones (processor, folder))
            return fail ("nothing to export: no disk loaded");
    }

    const auto printText = args.contains ("--text");
    const auto showLibrary = args.contains ("--library");
    for (const auto scale : { 1, 2 })
    {
        const auto file = outFolder.getChildFile ("panel-" + juce::String (scale) + "x.png");
        if (! writeSnapshot (processor, static_cast<float> (scale), file, args.contains ("--about"), showLibrary,
                             printText && scale == 1))
            return fail ("could not write " + file.getFullPathName());
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
