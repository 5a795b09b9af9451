#include "memory/ToneExport.h"

#include "memory/SoundMemory.h"
#include "platform/WholeFiles.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace orvane
{
namespace
{
constexpr int wavBitsPerSample = 16;
constexpr float twelveBitScale = 2048.0f;   // wave samples hold v / 2048
constexpr int leftJustifiedScale = 1 << 20; // v x 16 as a 16-bit sample, left-justified in 32 bits
constexpr uint8_t loopForward = 0;
constexpr uint8_t loopAlternating = 1;
constexpr uint8_t loopReverse = 3;

juce::StringPairArray makeMetadata (const memory::Tone& tone)
{
    juce::StringPairArray metadata;
    metadata.set ("MidiUnityNote", juce::String (tone.rootKey));
    metadata.set ("MidiPitchFraction", "0");

    const bool looped = (tone.loopMode == loopForward || tone.loopMode == loopAlternating)
                        && tone.endPoint - tone.loopPoint > 1;
    if (looped)
    {
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Identifier", "0");
        metadata.set ("Loop0Type", tone.loopMode == loopAlternating ? "1" : "0");
        metadata.set ("Loop0Start", juce::String (tone.loopPoint - tone.startPoint));
        metadata.set ("Loop0End", juce::String (tone.endPoint - tone.startPoint));
        metadata.set ("Loop0Fraction", "0");
        metadata.set ("Loop0PlayCount", "0");
    }
    return metadata;
}

/** The tone's start..end samples as the writer's integers: each 12-bit value exactly x 16. */
std::vector<int> makeSamples (const memory::Tone& tone)
{
    std::vector<int> samples;
    samples.reserve ((size_t) (tone.endPoint - tone.startPoint + 1));
    for (int i = tone.startPoint; i <= tone.endPoint; ++i)
        samples.push_back (juce::roundToInt (tone.wave[i] * twelveBitScale) * leftJustifiedScale);

    if (tone.loopMode == loopReverse)
        std::reverse (samples.begin(), samples.end());
    return samples;
}

/** Sub tone by the disk layout: flag set, its source present and playing the same span. */
bool isSubTone (const memory::SoundMemory& memory, int t)
{
    const auto& tone = memory.tones[(size_t) t];
    const int s = tone.sourceTone;
    if (! tone.subTone || s < 0 || s >= (int) memory.tones.size() || s == t)
        return false;

    const auto& source = memory.tones[(size_t) s];
    return source.present && source.waveBank == tone.waveBank && source.firstBlock == tone.firstBlock
           && source.blockCount == tone.blockCount;
}

/** Only a sub tone whose source is written itself may be left out; chains and loops of flags
    on a damaged disk are written rather than lost. */
bool waveGoesOutWithOwner (const memory::SoundMemory& memory, int t)
{
    return isSubTone (memory, t) && ! isSubTone (memory, memory.tones[(size_t) t].sourceTone);
}

/** The tone's WAV file, made whole in memory: the framework's file stream and the writer's
    closing header update both ignore a short write, so only finished bytes go to disk. */
std::optional<juce::MemoryBlock> makeWavFile (const memory::Tone& tone)
{
    const auto samples = makeSamples (tone);
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), tone.sampleRate, 1, wavBitsPerSample, makeMetadata (tone), 0));
        if (writer == nullptr)
            return std::nullopt;
        stream.release(); // the writer owns it now

        const int* channels[] = { samples.data(), nullptr };
        if (! writer->write (channels, (int) samples.size()))
            return std::nullopt;
    } // the writer completes the header as it closes
    return bytes;
}

/** A link at the file's name is replaced, never followed out of the folder. */
bool writeWavFile (const juce::MemoryBlock& bytes, const juce::File& file)
{
    return writeWholeFile (file, bytes.getData(), bytes.getSize(), Links::replace);
}
} // namespace

bool exportTone (const memory::SoundMemory& memory, int toneNumber, const juce::File& file)
{
    const auto* tone = memory.getTone (toneNumber);
    if (tone == nullptr || ! tone->present || tone->wave == nullptr)
        return false;

    const auto bytes = makeWavFile (*tone);
    return bytes && writeWavFile (*bytes, file);
}

ToneExportResult exportAllTones (const memory::SoundMemory& memory, const juce::File& folder)
{
    folder.createDirectory(); // an existing folder is fine; any other failure stops at the first file

    std::vector<int> tones;
    for (int t = 0; t < (int) memory.tones.size(); ++t)
    {
        const auto& tone = memory.tones[(size_t) t];
        if (tone.present && tone.wave != nullptr && ! waveGoesOutWithOwner (memory, t))
            tones.push_back (t);
    }

    ToneExportResult result;
    result.asked = (int) tones.size();
    for (const int t : tones)
    {
        const auto& tone = memory.tones[(size_t) t];
        const auto fileName = juce::String (t + 1).paddedLeft ('0', 2) + " " + exportFileStem (tone.name) + ".wav";
        const auto bytes = makeWavFile (tone);
        if (! bytes || ! writeWavFile (*bytes, folder.getChildFile (fileName)))
        {
            // A failed write leaves nothing behind, so the room it found is the room there is.
            result.diskFull = bytes && folder.getBytesFreeOnVolume() < (juce::int64) bytes->getSize();
            break;
        }
        ++result.written;
    }
    return result;
}

juce::String exportFileStem (const juce::String& name)
{
    // Tabs and line breaks are legal in names on some systems but break every listing that shows them.
    juce::String visible;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        visible += c < 0x20 || c == 0x7f ? (juce::juce_wchar) ' ' : c;
    }

    const auto stem = juce::File::createLegalFileName (visible.trim());
    return stem.isEmpty() ? juce::String ("untitled") : stem;
}

} // namespace orvane
