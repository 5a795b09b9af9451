/*
 * Saves processor state to a blob, restores it elsewhere and compares the two, then feeds in blobs
 * that are damaged, incomplete or out of range. A blob is a small binary header around an XML text
 * whose root holds the disk image, the parts and the parameters. Restoring loads the disk first
 * and lays the saved parts and parameters over it; a blob refused as a whole leaves everything as
 * it was, while a bad value inside a readable one affects just its own item. Tests that count
 * broadcasts flush pending messages both before listening and before checking the count, because
 * broadcasts arrive asynchronously.
 */
#include "memory/DiskLayout.h"
#include "plugin/ProcessorHarness.h"
#include "support/MemoryImageBuilder.h"
#include "support/NestedStateBlob.h"

#include <gtest/gtest.h>

using orvane::test::MemoryImageBuilder;
using orvane::test::ProcessorHarness;
using orvane::test::withNestedElements;

namespace
{
// Builds a small disk that sounds on patches 0 and 1. A different tonePeriod changes the wave and
// so the image bytes.
std::vector<uint8_t> playableImage (int tonePeriod = 64)
{
    MemoryImageBuilder b;
    b.tone (0).blocks (0, 0, 1).sine (tonePeriod);
    b.patch (0).name ("PIANO").mapA (0);
    b.patch (1).name ("STRINGS").mapA (0);
    // Gives part 0 channel 3 and patch 1. Both differ from 0, the values a part takes from its own
    // index, so a test can tell whether the disk's Part Set was applied.
    b.part (0, 3, 1, 100);
    return b.build();
}

juce::MemoryBlock stateOf (OrvanePlayerProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (OrvanePlayerProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps handwritten XML in the framework's header and terminator. The text must be well formed:
// the parse result is dereferenced without a check.
juce::MemoryBlock blobOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

/** Counts change broadcasts delivered to a listener. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Channel, patch and level are each changed on a different part, so a field written to the wrong
// part or mixed up with another would show. The loop compares the untouched parts too.
TEST (SavedState, RoundTripRestoresTheWholeInstance)
{
    ProcessorHarness a;
    ASSERT_TRUE (a.processor.installImage (playableImage(), "MY DISK", "/disks/my.out"));
    a.processor.setModified (true);
    a.processor.setPartChannel (4, -1);
    a.processor.setPartPatch (5, 9);
    a.processor.setPartLevel (6, 0.25f);
    a.processor.setSelectedPart (6);
    a.processor.setLibraryFolder ("/home/user/disks");
    a.processor.setEditorScale (1.5f);
    a.setParameter ("patch", 2.0f);
    a.setParameter ("volume", -6.5f);
    a.setParameter ("voicemode", 5.0f);

    ProcessorHarness b;
    restore (b.processor, stateOf (a.processor));

    ASSERT_NE (b.processor.getMemory(), nullptr);
    EXPECT_EQ (b.processor.getMemory()->image, a.processor.getMemory()->image);
    EXPECT_EQ (b.processor.getMemoryName(), "MY DISK");
    EXPECT_EQ (b.processor.getMemoryPath(), "/disks/my.out");
    EXPECT_TRUE (b.processor.isModified());
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (b.processor.getPart (k).channel, a.processor.getPart (k).channel) << k;
        EXPECT_EQ (b.processor.getPart (k).patch, a.processor.getPart (k).patch) << k;
        EXPECT_FLOAT_EQ (b.processor.getPart (k).level, a.processor.getPart (k).level) << k;
    }
    EXPECT_EQ (b.processor.getSelectedPart(), 6);
    EXPECT_EQ (b.processor.getLibraryFolder(), "/home/user/disks");
    EXPECT_EQ (b.processor.getEditorScale(), 1.5f);
    EXPECT_EQ (b.parameterValue ("patch"), 2.0f);
    // Volume is stored internally in a 0-to-1 range, so the fraction may come back with a rounding
    // error; the whole-number parameters are compared exactly.
    EXPECT_NEAR (b.parameterValue ("volume"), -6.5f, 1.0e-4f);
    EXPECT_EQ (b.parameterValue ("voicemode"), 5.0f);
}

TEST (SavedState, BlobIsTheFrameworkXmlFormat)
{
    ProcessorHarness h;
    h.processor.newMemory();
    const auto block = stateOf (h.processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());

    // Eight header bytes and one terminator make nine, so a larger block has some text and the
    // reads below stay inside it.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length field counts the XML text alone, without the 8-byte header or the closing zero.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    // Cuts off the XML declaration, which may stand on a line of its own, before looking for line
    // breaks in the root.
    const auto body = xml.fromFirstOccurrenceOf ("?>", false, false).trim();
    EXPECT_FALSE (body.containsChar ('\n')) << "the root is written on one line";
    // The character after the name is part of the test, so a root whose name merely begins the
    // same way would not pass.
    EXPECT_TRUE (body.startsWith ("<OrvanePlayerState>") || body.startsWith ("<OrvanePlayerState "));

    const auto root = juce::parseXML (xml);
    ASSERT_NE (root, nullptr);
    // Read as text, because the spelling is being checked: a number comparison would also accept
    // "1".
    EXPECT_EQ (root->getStringAttribute ("editorScale"), "1.0");
    EXPECT_NE (root->getChildByName ("PARAMS"), nullptr);
    ASSERT_NE (root->getChildByName ("Parts"), nullptr);
    EXPECT_EQ (root->getChildByName ("Parts")->getNumChildElements(), 8);
    auto* disk = root->getChildByName ("Disk");
    ASSERT_NE (disk, nullptr);
    EXPECT_EQ (disk->getStringAttribute ("name"), "NEW MEMORY");
    EXPECT_EQ (disk->getStringAttribute ("modified"), "0");

    // The data is a level-9 zlib stream of the image in the framework's memory-block text.
    juce::MemoryBlock compressed;
    // The framework's text form starts with the byte count and a dot, followed by the encoded
    // bytes; decoding fails without that prefix.
    ASSERT_TRUE (compressed.fromBase64Encoding (disk->getStringAttribute ("data")));
    ASSERT_GT (compressed.getSize(), 2u);
    EXPECT_EQ (static_cast<const uint8_t*> (compressed.getData())[0], 0x78) << "zlib header";
    EXPECT_EQ (static_cast<const uint8_t*> (compressed.getData())[1], 0xDA) << "best compression";
}

TEST (SavedState, RejectedBlobsChangeNothingAndBroadcastNothing)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "KEEP", {}));
    // Installing the image queues a broadcast. It is delivered here, before the counter listens,
    // so the count starts from nothing.
    h.processor.dispatchPendingMessages();
    ChangeCounter counter;
    h.processor.addChangeListener (&counter);
    const auto before = stateOf (h.processor);

    // The damaged copies start from a valid blob and change one header field each, so a refusal
    // can be put down to that field.
    juce::MemoryBlock wrongMagic (before);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength (before);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    // The first case is cut to 8 bytes, a header with no text behind it; the last is readable XML
    // with a foreign root name.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (before.getData(), 8),
        wrongMagic,
        zeroLength,
        blobOf ("<Other><Disk name=\"x\"/></Other>"),
    };
    for (const auto& blob : cases)
        restore (h.processor, blob);

    juce::MemoryBlock badXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("X"), badXml);
    // Overwrites the five bytes in front of the closing zero. With a size of n they are n - 6 to n
    // - 2, so the header, the length and the terminator at n - 1 stay valid and the XML alone is
    // broken.
    std::memcpy (static_cast<char*> (badXml.getData()) + badXml.getSize() - 6, "<<<<<", 5);
    restore (h.processor, badXml);

    // Broken UTF-8 before the last tag once made the XML parser read past the text's end;
    // whether that read leaves the allocation depends on the text's length, hence four lengths.
    for (int extra = 0; extra < 4; ++extra)
    {
        OrvanePlayerProcessor empty;
        // Each added letter makes the text one byte longer, which moves its end relative to the
        // allocation.
        empty.setLibraryFolder (juce::String::repeatedString ("x", extra));
        auto brokenUtf8 = stateOf (empty);
        auto* text = static_cast<char*> (brokenUtf8.getData());
        const auto closing = juce::String (text + 8).lastIndexOf ("></OrvanePlayerState>");
        // A failed search gives -1, and the writes below would then land in the header instead of
        // the text.
        ASSERT_GT (closing, 0);
        // Replaces the ">" and "<" between the last two tags. 0xC2 announces a two-byte character,
        // but 0xC6 is another lead byte and not a continuation, so the sequence is malformed while
        // the text keeps its length.
        text[8 + closing] = '\xc2';
        text[8 + closing + 1] = '\xc6';
        restore (h.processor, brokenUtf8);
    }

    // Delivers anything the refused blobs might have queued; without this the count would be 0
    // even if a broadcast were waiting.
    h.processor.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (stateOf (h.processor), before);
    // The counter is declared after the processor and so is destroyed before it, which is why it
    // has to be unregistered here.
    h.processor.removeChangeListener (&counter);
}

// Channels are held to -1 to 15, patches to 0 to 15, levels to 0 to 1 and the selected part to 0
// to 7. Part elements fill the parts in the order they appear, and an element with another name
// takes up no place: the one with channel -7 is the third child, yet it becomes part 1.
TEST (SavedState, PartsAreClampedAndFilledInOrder)
{
    OrvanePlayerProcessor p;
    restore (p, blobOf ("<OrvanePlayerState><Parts selected=\"9\">"
                        "<Part channel=\"20\" patch=\"-3\" level=\"2.5\"/>"
                        "<Other channel=\"4\"/>"
                        "<Part channel=\"-7\" patch=\"30\" level=\"-1\"/>"
                        "<Part/>"
                        "</Parts></OrvanePlayerState>"));
    EXPECT_EQ (p.getPart (0).channel, 15);
    EXPECT_EQ (p.getPart (0).patch, 0);
    EXPECT_EQ (p.getPart (0).level, 1.0f);
    EXPECT_EQ (p.getPart (1).channel, -1);
    EXPECT_EQ (p.getPart (1).patch, 15);
    EXPECT_EQ (p.getPart (1).level, 0.0f);
    EXPECT_EQ (p.getPart (2).channel, 2) << "a bare Part takes its own defaults";
    EXPECT_EQ (p.getPart (2).patch, 2);
    EXPECT_EQ (p.getPart (2).level, 1.0f);
    EXPECT_EQ (p.getPart (3).channel, 3) << "parts beyond the last element keep their values";
    EXPECT_EQ (p.getSelectedPart(), 7);

    // An empty Parts element still carries its own attribute: -1 is raised to 0, while the 9 above
    // was lowered to 7.
    restore (p, blobOf ("<OrvanePlayerState><Parts selected=\"-1\"/></OrvanePlayerState>"));
    EXPECT_EQ (p.getSelectedPart(), 0);
}

// Each entry is disk data that must be refused while the rest of the state is applied.
TEST (SavedState, HostileDiskDataKeepsTheCurrentMemory)
{
    const auto image = playableImage();
    // This is a correct zlib stream that unpacks to one byte less than an image, so only the
    // unpacked size gives it away.
    juce::MemoryOutputStream shortStream;
    {
        // The inner scope matters: the compressor writes its last bytes when it is destroyed, so
        // the stream is complete only after the closing brace.
        juce::GZIPCompressorOutputStream zlib (shortStream, 9);
        zlib.write (image.data(), image.size() - 1);
    }
    // Packs 64 blocks of 1 MiB of zeros, 67,108,864 bytes in all, into a short text, so the size
    // of the stored data says little about what it unpacks to.
    juce::MemoryOutputStream bomb;
    {
        juce::GZIPCompressorOutputStream zlib (bomb, 9);
        const std::vector<uint8_t> zeros (1 << 20);
        for (int i = 0; i < 64; ++i)
            zlib.write (zeros.data(), zeros.size());
    }

    // The first three carry a false byte count in front of the dot: negative, too large for a
    // 32-bit integer, and one that fits in 31 bits but has just four characters behind it. The
    // others have undecodable text, bytes that are no zlib stream, and the two streams built
    // above.
    const juce::String hostileData[] = {
        "-5.AAAA",
        "99999999999999.AAAA",
        "2000000000.AAAA",
        "12.not valid base64 at all!",
        juce::MemoryBlock ("plain text, not zlib", 20).toBase64Encoding(),
        shortStream.getMemoryBlock().toBase64Encoding(),
        bomb.getMemoryBlock().toBase64Encoding(),
    };

    for (const auto& data : hostileData)
    {
        // The trace is cut to 20 characters because the encoded streams are long.
        SCOPED_TRACE (data.substring (0, 20));
        ProcessorHarness h;
        ASSERT_TRUE (h.processor.installImage (image, "KEEP", "/keep.out"));
        // Kept to compare by address: a memory rebuilt from identical bytes would not count as
        // kept.
        const auto* current = h.processor.getMemory().get();

        juce::XmlElement root ("OrvanePlayerState");
        auto* disk = root.createNewChildElement ("Disk");
        // Name and flag differ from the loaded disk's, so taking them over although the data was
        // refused would be seen below.
        disk->setAttribute ("name", "EVIL");
        disk->setAttribute ("modified", "1");
        disk->setAttribute ("data", data);
        root.createNewChildElement ("Parts")->setAttribute ("selected", 4);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        restore (h.processor, blob);

        EXPECT_EQ (h.processor.getMemory().get(), current);
        EXPECT_EQ (h.processor.getMemoryName(), "KEEP");
        EXPECT_FALSE (h.processor.isModified());
        EXPECT_EQ (h.processor.getSelectedPart(), 4) << "the other steps still run";
    }
}

TEST (SavedState, SavedPartsAndPatchWinOverTheDisksPartSet)
{
    ProcessorHarness a;
    ASSERT_TRUE (a.processor.installImage (playableImage(), "DISK", {}));
    // The disk's own Part Set says patch 1 for part 0. Finding 12 after a restore means that the
    // saved parts were applied after the disk; the other order would bring back 1.
    a.processor.setPartPatch (0, 12);
    a.setParameter ("patch", 2.0f);
    const auto saved = stateOf (a.processor);

    ProcessorHarness b;
    restore (b.processor, saved);
    EXPECT_EQ (b.processor.getPart (0).patch, 12);
    EXPECT_EQ (b.parameterValue ("patch"), 2.0f);

    // Without Parts and PARAMS the disk's Part Set and first used patch stay.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // The second argument deletes the child as well as detaching it.
    xml->removeChildElement (xml->getChildByName ("Parts"), true);
    xml->removeChildElement (xml->getChildByName ("PARAMS"), true);
    juce::MemoryBlock diskOnly;
    juce::AudioProcessor::copyXmlToBinary (*xml, diskOnly);
    ProcessorHarness c;
    restore (c.processor, diskOnly);
    EXPECT_EQ (c.processor.getPart (0).channel, 3);
    EXPECT_EQ (c.processor.getPart (0).patch, 1);
    // Parameter value 1 is patch index 0, the first used patch on the disk; the patch 1 in part 0
    // above is an index and means the second one.
    EXPECT_EQ (c.parameterValue ("patch"), 1.0f);
}

TEST (SavedState, StateWithoutADiskKeepsTheLoadedMemory)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "KEEP", {}));
    const auto* current = h.processor.getMemory().get();
    // This processor never had a memory, so its state has none to offer, and the one already
    // loaded must survive as the same object.
    OrvanePlayerProcessor empty;
    restore (h.processor, stateOf (empty));
    EXPECT_EQ (h.processor.getMemory().get(), current);
}

TEST (SavedState, NonFiniteEditorScaleCountsAsAbsent)
{
    OrvanePlayerProcessor p;
    // Starting from 1.25 separates keeping the current value from falling back to 1.0, which a new
    // instance saves.
    p.setEditorScale (1.25f);
    restore (p, blobOf ("<OrvanePlayerState editorScale=\"nan\"/>"));
    EXPECT_EQ (p.getEditorScale(), 1.25f);
    restore (p, blobOf ("<OrvanePlayerState editorScale=\"inf\"/>"));
    EXPECT_EQ (p.getEditorScale(), 1.25f);
    restore (p, blobOf ("<OrvanePlayerState editorScale=\"0.75\"/>"));
    EXPECT_EQ (p.getEditorScale(), 0.75f);
}

TEST (SavedState, NonFiniteParameterValuesKeepTheCurrentValues)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "DISK", {}));
    h.setParameter ("tune", -12.0f);
    h.setParameter ("volume", -6.0f);
    // Set away from 1.0 so that the check at the end can tell a default from a kept value. A
    // damaged part level goes to its default, unlike a damaged parameter, which keeps its current
    // value.
    h.processor.setPartLevel (0, 0.5f);

    // Data and size come from two temporary blobs that both live until the call returns. They fit
    // together because an unchanged processor saves the same bytes each time.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (h.processor).getData(),
                                                       (int) stateOf (h.processor).getSize());
    // Three parameters are edited in the saved tree: two become non-finite and one gets a new
    // finite value, which shows that the damaged ones do not stop the others from being restored.
    for (auto* param : xml->getChildByName ("PARAMS")->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        if (id == "tune" || id == "volume")
            param->setAttribute ("value", id == "tune" ? "nan" : "inf");
        else if (id == "polyphony")
            param->setAttribute ("value", 5);
    }
    xml->getChildByName ("Parts")->getChildElement (0)->setAttribute ("level", "nan");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    restore (h.processor, damaged);

    EXPECT_NEAR (h.parameterValue ("tune"), -12.0f, 1.0e-4f);
    EXPECT_NEAR (h.parameterValue ("volume"), -6.0f, 1.0e-4f);
    EXPECT_EQ (h.parameterValue ("polyphony"), 5.0f) << "finite values are still restored";
    EXPECT_EQ (h.processor.getPart (0).level, 1.0f) << "a level that is not a number counts as absent";

    // Renders a real note, since a non-finite value could also reach the engine without showing in
    // the parameters.
    const float peak = h.noteBlock (60);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f);
}

TEST (SavedState, ARepeatedAttributePlaysAndSavesItsFirstValue)
{
    // Two ids and two values in one element: the first pair is what plays.
    const auto params = juce::String ("<PARAMS><PARAM id=\"tune\" value=\"99999\" id=\"voicemode\" value=\"0.0\"/>"
                                      "<PARAM id=\"volume\" value=\"-6.0\"/></PARAMS>");
    ProcessorHarness first;
    restore (first.processor, blobOf ("<OrvanePlayerState>" + params + "</OrvanePlayerState>"));
    const auto tune = first.parameterValue ("tune");
    // Above 0 means that 99999 was taken for "tune", even if limited to the parameter's range; the
    // second value, 0.0, would fail here.
    EXPECT_GT (tune, 0.0f);

    // Saving and loading once more must not swap in the second pair: what the first instance plays
    // is what the second gets.
    ProcessorHarness second;
    restore (second.processor, stateOf (first.processor));
    EXPECT_EQ (second.parameterValue ("tune"), tune);
    EXPECT_EQ (second.parameterValue ("voicemode"), first.parameterValue ("voicemode"));
    EXPECT_EQ (second.parameterValue ("volume"), -6.0f);
}

TEST (SavedState, EachSaveCarriesTheMemoryLoadedAtThatTime)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "DISK", {}));
    const auto first = stateOf (h.processor);
    // Two saves with no change between them are identical; the edit below then has to reach the
    // next save, so a stored copy of the packed image must not outlive the memory it was made
    // from.
    EXPECT_EQ (stateOf (h.processor), first);

    // The operation changes the image bytes in place and reports success in the first field of its
    // result.
    const orvane::memory::Operation setMemo = [] (std::vector<uint8_t>& image)
    {
        image[(size_t) orvane::memory::layout::memoOffset (0)] = 'Z';
        return orvane::memory::Result { true, "DONE" };
    };
    h.processor.applyMemoryEdit (setMemo, {}, false);

    ProcessorHarness restored;
    restore (restored.processor, stateOf (h.processor));
    ASSERT_NE (restored.processor.getMemory(), nullptr);
    EXPECT_EQ (restored.processor.getMemory()->image, h.processor.getMemory()->image);
    // The memo text is decoded from the image, so this checks that the restored memory was read
    // afresh from the edited bytes as well as carrying them.
    EXPECT_EQ (restored.processor.getMemory()->memo, "Z");
}
} // namespace

TEST (SavedState, DeeplyNestedTextIsRefusedBeforeItIsParsed)
{
    ProcessorHarness source;
    ASSERT_TRUE (source.processor.installImage (playableImage(), "SAVED", {}));
    source.setParameter ("patch", 2.0f);
    const auto saved = stateOf (source.processor);

    // A few levels deeper than the real document still loads.
    ProcessorHarness shallow;
    // This is the counterpart to the refusals below: a depth limit set too tight would reject this
    // blob and leave the name and patch unrestored.
    restore (shallow.processor, withNestedElements (saved, 8));
    EXPECT_EQ (shallow.processor.getMemoryName(), "SAVED");
    EXPECT_EQ (shallow.parameterValue ("patch"), 2.0f);

    // 50,000 levels overflowed the parser's stack.
    ProcessorHarness h;
    ASSERT_TRUE (h.processor.installImage (playableImage(), "KEEP", {}));
    h.processor.dispatchPendingMessages();
    // Taken after the flush and before the deep blobs, as the reference for proving that neither
    // of them changed anything.
    const auto before = stateOf (h.processor);
    ChangeCounter counter;
    h.processor.addChangeListener (&counter);
    for (int levels : { 50000, 200000 })
        restore (h.processor, withNestedElements (saved, levels));
    h.processor.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (stateOf (h.processor), before);
    h.processor.removeChangeListener (&counter);
}

TEST (SavedState, SavesAndRestoresThePatchThatPlays)
{
    // A MIDI program change the "patch" parameter has not shown yet is what a save keeps.
    ProcessorHarness a;
    ASSERT_TRUE (a.processor.installImage (orvane::test::pitchedPatchDisk(), "DISK", {}));
    a.setParameter ("patch", 3.0f);
    juce::MidiBuffer programSeven;
    programSeven.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    // Program 7 now plays while the parameter still says 3. The update is deliberately not run on
    // this instance, so the save has to take the playing patch, which appears after the restore as
    // parameter value 8.
    a.block (programSeven);
    ProcessorHarness b;
    restore (b.processor, stateOf (a.processor));
    b.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (b.parameterValue ("patch"), 8.0f);
    EXPECT_EQ (b.processor.getCurrentProgram(), 7);
    EXPECT_EQ (b.heardPatch(), 7);

    // A program change still waiting to be handed back when a state is restored loses to the saved patch.
    OrvanePlayerProcessor savedOnFour;
    // The host-side setter takes a 0-to-1 value. The patch range of 1 to 16 has 15 steps, so 3/15
    // gives 1 + 3 = 4, which is program index 3.
    savedOnFour.getParameterTree().getParameter ("patch")->setValueNotifyingHost (3.0f / 15.0f);
    // This state holds no disk, so b keeps the pitched one and can still be asked which patch it
    // plays.
    const auto saved = stateOf (savedOnFour);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 6), 0);
    // Leaves program 6 waiting to be handed back. If the restore did not cancel it, the update run
    // afterwards would set the parameter to 7 instead of leaving the saved 4.
    b.block (midi);
    restore (b.processor, saved);
    b.processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (b.parameterValue ("patch"), 4.0f);
    EXPECT_EQ (b.heardPatch(), 3);
    EXPECT_EQ (b.processor.getCurrentProgram(), 3);
}

TEST (SavedState, AForeignDiskIsRestoredUnderItsOwnMachineTypeAndOlderStatesStillLoad)
{
    MemoryImageBuilder b;
    b.machine (MemoryImageBuilder::Machine::S550);
    b.tone (0).blocks (0, 0, 1).sine (64.0);
    b.patch (0).name ("PIANO").mapA (0);
    ProcessorHarness a;
    ASSERT_TRUE (a.processor.installImage (b.build(), "S550 DISK", {}));
    const auto saved = stateOf (a.processor);

    ProcessorHarness restored;
    restore (restored.processor, saved);
    ASSERT_NE (restored.processor.getMemory(), nullptr);
    EXPECT_EQ (restored.processor.getDiskMachineType(), "S-550");
    // The comparison is with the installed memory and not with the builder's output, because
    // installing a disk of this type changes the image. A saved state thus holds the converted
    // image, and the original type has to be stored beside it.
    EXPECT_EQ (restored.processor.getMemory()->image, a.processor.getMemory()->image)
        << "the memory image is the grafted one";

    // Saved before the type was kept, or damaged: the memory loads and is named by its image.
    for (const juce::String type : { "", "S-550 ", "W-30S-550", "s-550" })
    {
        SCOPED_TRACE (type);
        // Parsed anew on each pass, so that one pass's edit does not carry over into the next.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        auto* disk = xml->getChildByName ("Disk");
        // Only the exact type text is accepted. A trailing space, two names run together or lower
        // case end up the same way as an attribute that is absent: the disk still loads and keeps
        // its name, and the type is told from the converted image.
        if (type.isEmpty())
            disk->removeAttribute ("machineType");
        else
            disk->setAttribute ("machineType", type);
        juce::MemoryBlock older;
        juce::AudioProcessor::copyXmlToBinary (*xml, older);

        ProcessorHarness h;
        restore (h.processor, older);
        ASSERT_NE (h.processor.getMemory(), nullptr);
        EXPECT_EQ (h.processor.getMemoryName(), "S550 DISK");
        EXPECT_EQ (h.processor.getDiskMachineType(), "W-30");
    }
}
