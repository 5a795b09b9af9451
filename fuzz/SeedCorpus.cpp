// Writes the fuzzers' seed corpora, made with the test builders, into the folder given
// on the command line: one subfolder per fuzzer.

#include "fuzz/FuzzImages.h"
#include "library/IndexFile.h"
#include "library/SettingsFile.h"
#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "plugin/OrvanePlayerProcessor.h"
#include "plugin/ParameterIds.h"
#include "support/HfeBuilder.h"
#include "support/NestedStateBlob.h"
#include "support/VolumeImageBuilder.h"

#include <cstdint>
#include <iostream>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
namespace test = orvane::test;

// smallHfe cuts the image to this many tracks, counting both sides of each: 2 x 2 x 9 = 36
// sectors.
constexpr int tracksInSmallHfe = 2;

// Takes the first argument by value and extends that copy, so the caller's bytes stay as they were
// and calls can be nested.
Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Puts a single selector byte in front of the data.
Bytes withHeader (uint8_t first, const Bytes& rest)
{
    return concat ({ first }, rest);
}

// One fuzzer's subfolder of seeds. Construction empties the folder, so seeds of an earlier run do
// not linger, and a second Corpus with the same name would delete what the first one wrote.
class Corpus
{
public:
    Corpus (const juce::File& root, const juce::String& name) : folder (root.getChildFile (name))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    // A failed write does not stop the run: the remaining seeds are still written, and the failure
    // surfaces in the exit code.
    void add (const juce::String& name, const Bytes& bytes)
    {
        if (! folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size()))
            failed = true;
    }

    // Shared by all corpora and never reset, so main can read it after every Corpus object is
    // gone.
    static inline bool failed = false;

private:
    juce::File folder;
};

/** A volume holding one area with the given memory image, and a second entry on the same data. */
Bytes volumeWith (const Bytes& image)
{
    test::VolumeImageBuilder volume;
    volume.volumeName (0, "SEEDS")
        .area (0, { "FIRST", "a sound area" })
        .area (7, { "", "unnamed, volume 3", test::VolumeImageBuilder::firstDataSector, 2000, 0x41, 3 });
    volume.areaData (test::VolumeImageBuilder::firstDataSector, test::areaDataFromImage (image));
    return volume.build();
}

// Wraps only the start of the image as HFE, which keeps the seed short. The image must hold at
// least the 36 sectors copied here.
Bytes smallHfe (const Bytes& image)
{
    const auto sectors = (size_t) (tracksInSmallHfe * 2 * 9 * orvane::memory::layout::sectorSize);
    return test::HfeBuilder::fromImage ({ image.begin(), image.begin() + (std::ptrdiff_t) sectors }).build();
}

void writeFloppySeeds (const juce::File& root, const Bytes& image)
{
    Corpus corpus (root, "floppy_image");
    corpus.add ("raw", image);
    // The 512 filler bytes move the image away from offset 0, so a reader has to find where it
    // begins.
    corpus.add ("raw-header", concat (Bytes (512, 0xE5), image));
    corpus.add ("hfe", test::HfeBuilder::fromImage (image).build());
    corpus.add ("hfe-two-tracks", smallHfe (image));
}

// Stores the same volume in several containers, followed by two floppy forms. Every seed opens
// with one Extension byte that is not part of the image data.
void writeDiskImageSeeds (const juce::File& root, const Bytes& image)
{
    enum Extension : uint8_t
    {
        img = 0,
        iso = 1,
        nrg = 2
    };

    const auto volume = volumeWith (image);
    Corpus corpus (root, "disk_image");
    corpus.add ("volume", withHeader (img, volume));
    // A raw CD sector has 2352 bytes, the first 16 of them sync and header ahead of the user data.
    corpus.add ("cd-raw", withHeader (iso, test::toCdSectors (volume, 2352, 16)));
    // The sector size in the layout chunk must match the one the sectors were built with, 2336 in
    // both places.
    corpus.add ("nrg-daox", withHeader (nrg, test::withNrgChunks (test::toCdSectors (volume, 2336, 8),
                                                                  test::nrgLayoutChunk ("DAOX", 0, 2336))));
    // The volume starts after 4096 zero bytes, and the chunk names that same offset; changing one
    // means changing the other.
    corpus.add ("nrg-etnf", withHeader (nrg, test::withNrgChunks (concat (Bytes (4096, 0), volume),
                                                                  test::nrgLayoutChunk ("ETNF", 4096, 0), false)));
    corpus.add ("floppy", withHeader (img, image));
    corpus.add ("hfe", withHeader (img, smallHfe (image)));
}

void writeSoundMemorySeeds (const juce::File& root)
{
    Corpus corpus (root, "sound_memory");
    corpus.add ("playable", orvane::fuzz::playableImage());
    corpus.add ("foreign", orvane::fuzz::foreignImage());
    corpus.add ("blank", orvane::memory::makeBlankImage());
}

// Builds inputs in the layout the memory operations fuzzer reads: 8 argument bytes, the
// destination image, then the source image. The first byte follows the order of its Operation
// enum, so reordering that enum changes what these seeds do. In { 3, 3, 5, 0, 0, 1, 0, 0 },
// operation 3 is loadTone, with tone A 3, tone B 5 and bank index 1.
void writeMemoryOperationSeeds (const juce::File& root)
{
    // Arguments: operation, tone A, tone B, patch A, patch B, bank, two spare bytes.
    const Bytes arguments[] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 }, // memo
        { 1, 0, 0, 0, 0, 0, 0, 0 }, // delete the owner of a sub tone
        { 2, 0, 0, 1, 0, 0, 0, 0 }, // delete a patch
        { 3, 3, 5, 0, 0, 1, 0, 0 }, // load a tone into bank B
        { 4, 0, 0, 0, 6, 0, 0, 0 }, // load a patch
        { 5, 0, 0, 0, 0, 0, 0, 0 }, // load a block
        { 6, 0, 0, 0, 0, 0, 0, 0 }, // replace the memory
    };

    const auto playable = orvane::fuzz::playableImage();
    const auto foreign = orvane::fuzz::foreignImage();
    Corpus corpus (root, "memory_operations");
    int n = 0;
    for (const auto& a : arguments)
    {
        // The image joined first is the destination. Each operation is stored in both directions,
        // so seven argument rows give 14 seeds.
        corpus.add ("into-playable-" + juce::String (n), concat (concat (a, playable), foreign));
        corpus.add ("into-foreign-" + juce::String (n), concat (concat (a, foreign), playable));
        ++n;
    }
}

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

// Kept as a MemoryBlock because withNestedElements takes the state in that form; savedState turns
// it into plain bytes.
juce::MemoryBlock stateBlob (OrvanePlayerProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

Bytes savedState (OrvanePlayerProcessor& processor)
{
    return toBytes (stateBlob (processor));
}

// Takes the value in the parameter's own units, such as -12 for the volume, and converts it, since
// setValueNotifyingHost expects 0 to 1. The id must name an existing parameter, as the pointer is
// used at once.
void setParameter (OrvanePlayerProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void writeProcessorStateSeeds (const juce::File& root)
{
    Corpus corpus (root, "processor_state");

    // A processor that never had an image installed, so its state is saved without a memory.
    OrvanePlayerProcessor empty;
    corpus.add ("no-memory", savedState (empty));

    OrvanePlayerProcessor single;
    single.installImage (orvane::fuzz::playableImage(), "PLAYABLE", "/disks/playable.w30");
    corpus.add ("single", savedState (single));
    // Nesting just inside the refusal bound, and far past it, where the XML parser's stack once ran out.
    corpus.add ("nested-shallow", toBytes (orvane::test::withNestedElements (stateBlob (single), 12)));
    corpus.add ("nested-deep", toBytes (orvane::test::withNestedElements (stateBlob (single), 50000)));

    OrvanePlayerProcessor multi;
    multi.installImage (orvane::fuzz::foreignImage(), "FOREIGN", "/disks/foreign.s55");
    multi.setModified (true);
    multi.setLibraryFolder ("/disks");
    multi.setEditorScale (1.5f);
    // Part index 3 gets its own channel, patch and level and is also the selected part, so the
    // saved state carries values for the part fields as well as for the parameters.
    multi.setPartChannel (3, 9);
    multi.setPartPatch (3, 12);
    multi.setPartLevel (3, 0.25f);
    multi.setSelectedPart (3);
    namespace ids = orvane::parameterIds;
    // The first pair is spelled out because the type of the list is deduced from it; the braced
    // entries after it take that type.
    for (const auto& [id, value] : { std::pair { ids::mode, 1.0f },
                                     { ids::routing, 2.0f },
                                     { ids::voicemode, 9.0f },
                                     { ids::volume, -12.0f },
                                     { ids::tune, 37.5f },
                                     { ids::character, 60.0f } })
        setParameter (multi, id, value);
    corpus.add ("multi", savedState (multi));
}

void writeDiskIndexSeeds (const juce::File& root)
{
    Corpus corpus (root, "disk_index");

    // Every second patch and every third tone gets a name and the others stay empty, so the index
    // holds gaps: PATCH 0, PATCH 2 and so on, and TONE 0, TONE 3 and so on.
    juce::StringArray patches, tones;
    for (int i = 0; i < orvane::indexfile::patchCount; ++i)
        patches.add (i % 2 == 0 ? "PATCH " + juce::String (i) : juce::String());
    for (int i = 0; i < orvane::indexfile::toneCount; ++i)
        tones.add (i % 3 == 0 ? "TONE " + juce::String (i) : juce::String());

    orvane::IndexEntries entries;
    entries["/disks/a.img"] = { "/disks/a.img", 1700000000123, 737280, { { 0, "a.img", patches, tones } } };
    // Quotes and characters of two and four UTF-8 bytes in the path make the writer escape and
    // encode. The key repeats the path stored in the entry, and the second area has no names at
    // all.
    entries[juce::String::fromUTF8 ("/disks/\"ü\"/🎹.iso")] = { juce::String::fromUTF8 ("/disks/\"ü\"/🎹.iso"),
                                                               1,
                                                               2,
                                                               { { 2, "AREA", patches, tones }, { 7, "", {}, {} } } };
    // An entry with an empty area list: a file that is indexed but holds no sounds.
    entries["/disks/junk.img"] = { "/disks/junk.img", 5, 6, {} };
    const auto text = orvane::indexfile::write (entries);
    // The byte count leaves out the terminating zero, so the seed ends with the text itself.
    corpus.add ("index", { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() });
}

void writeSettingsSeeds (const juce::File& root)
{
    Corpus corpus (root, "settings_file");
    // Covers an empty value, markup characters and a "pos:" key. The recent value packs several
    // records into one string, with tabs between fields and a line break between records, so both
    // must survive writing and reading.
    const orvane::SettingsValues values { { "lastFolder", juce::String::fromUTF8 ("/disks/\"ü\" & <🎹>") },
                                          { "lastImage", "" },
                                          { "pos:/disks/set.iso", "12" },
                                          { "recent", "/disks/a.img\t0\tA\n/disks/set.iso\t3\tSET: KIT" },
                                          { "favourites", "/disks/b.img\t0\tB" } };
    const auto text = orvane::settingsfile::write (values);
    corpus.add ("settings", { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() });
}

void writeUpdateFileSeeds (const juce::File& root)
{
    Corpus corpus (root, "update_files");
    const auto add = [&] (const char* name, const juce::String& text) {
        corpus.add (name, { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() });
    };

    // Built as an element rather than as text, so toString escapes the ampersand, quotes and angle
    // brackets in the attributes.
    juce::XmlElement state ("OrvaneUpdate");
    state.setAttribute ("checked", "1800000000000");
    state.setAttribute ("version", "0.3.1");
    state.setAttribute ("url", "https://orvane.example/get?a=1&b=\"2\"");
    state.setAttribute ("notes", juce::String::fromUTF8 ("Fixes <b> & \xc3\xa9 \xf0\x9f\x8e\xb9"));
    add ("state", state.toString());
    add ("manifest", R"({"version":"0.3.1","url":"https://orvane.example/get","notes":"Fixes \u00e9\n","size":123})");
}
} // namespace

// Returns 2 on wrong usage, 1 if a seed could not be written and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }

    // Has to outlive the processors that writeProcessorStateSeeds creates, so it is set up before
    // any writer runs.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    root.createDirectory();

    const auto image = orvane::fuzz::playableImage();
    writeFloppySeeds (root, image);
    writeDiskImageSeeds (root, image);
    writeSoundMemorySeeds (root);
    writeMemoryOperationSeeds (root);
    writeProcessorStateSeeds (root);
    writeDiskIndexSeeds (root);
    writeSettingsSeeds (root);
    writeUpdateFileSeeds (root);
    return Corpus::failed ? 1 : 0;
}
