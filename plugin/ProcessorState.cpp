// The instance state saved in the host project (any thread: hosts save and restore on threads of their own).

#include "plugin/OrvanePlayerProcessor.h"

#include "memory/DiskLayout.h"
#include "plugin/NestingDepth.h"
#include "plugin/ParameterIds.h"
#include "plugin/Utf8Text.h"

#include <cmath>

namespace
{
const juce::Identifier stateTag ("OrvanePlayerState");
const juce::Identifier diskTag ("Disk");
const juce::Identifier partsTag ("Parts");
const juce::Identifier partTag ("Part");
const juce::Identifier parameterIdKey ("id"); // the parameter tree's property names
const juce::Identifier parameterValueKey ("value");

constexpr int imageSize = orvane::memory::layout::imageSize;

// A level-9 zlib stream of a memory image is never much larger than the image itself;
// a size prefix beyond this is damage, not data.
constexpr int maxEncodedDataBytes = 2 * imageSize;

// The state document is three levels deep; the framework's reader recurses once per level.
constexpr int maxStateDepth = 16;

/** The framework's XML state blob, or nothing. Text that is not valid UTF-8 is refused
    unparsed: the framework's parser can step past the end of a string that holds a broken
    multi-byte sequence. So is text nested deep enough to overflow the parser's stack. */
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8; // magic, then the 32-bit little-endian text length
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto length = juce::jmin (sizeInBytes - headerBytes, textLength);
    if (textLength > 0
        && (! orvane::isWellFormedUtf8 (text, (size_t) length)
            || orvane::exceedsNestingDepth (text, (size_t) length, maxStateDepth)))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

juce::String encodeImage (const std::vector<uint8_t>& image)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (image.data(), image.size());
    }
    return compressed.getMemoryBlock().toBase64Encoding();
}

/** The image from a "data" attribute, or empty when the text, the stream or its size is wrong. */
std::vector<uint8_t> decodeImage (const juce::String& text)
{
    // The framework's decoder trusts the size before the "." and would allocate it.
    const int dot = text.indexOfChar ('.');
    const auto prefix = text.substring (0, dot);
    if (dot <= 0 || ! prefix.containsOnly ("0123456789") || prefix.length() > 9
        || prefix.getIntValue() > maxEncodedDataBytes)
        return {};

    juce::MemoryBlock compressed;
    if (! compressed.fromBase64Encoding (text))
        return {};

    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    // Read one byte past a full image, so a stream that inflates further is refused without inflating it all.
    std::vector<uint8_t> image ((size_t) imageSize + 1);
    int total = 0;
    while (total < (int) image.size())
    {
        const int got = zlib.read (image.data() + total, (int) image.size() - total);
        if (got <= 0)
            break;
        total += got;
    }
    if (total != imageSize)
        return {};

    image.resize ((size_t) imageSize);
    return image;
}
} // namespace

void OrvanePlayerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateTag);
    std::shared_ptr<const orvane::memory::SoundMemory> saved;
    juce::String encoded;
    juce::XmlElement* disk = nullptr;
    {
        // One state: a restore or an install on another thread comes wholly before or after this.
        const juce::ScopedLock lock (stateLock);
        auto parameterState = parameters.copyState();
        const int pending = programHandBack.pending();
        if (pending >= 0) // a program change the "patch" parameter has not shown yet: save what plays
            parameterState.getChildWithProperty (parameterIdKey, orvane::parameterIds::patch)
                .setProperty (parameterValueKey, pending + 1, nullptr);
        if (auto params = parameterState.createXml())
            root.addChildElement (params.release());

        auto* partsXml = root.createNewChildElement (partsTag);
        partsXml->setAttribute ("selected", selectedPart.load());
        for (const auto& part : parts)
        {
            auto* partXml = partsXml->createNewChildElement (partTag);
            partXml->setAttribute ("channel", part.channel.load());
            partXml->setAttribute ("patch", part.patch.load());
            partXml->setAttribute ("level", (double) part.level.load());
        }

        if (memory != nullptr)
        {
            saved = memory;
            encoded = encodedMemory;
            disk = root.createNewChildElement (diskTag);
            disk->setAttribute ("name", memoryName);
            disk->setAttribute ("path", memoryPath);
            disk->setAttribute ("modified", modified ? "1" : "0");
            disk->setAttribute ("machineType", diskMachineType);
        }

        root.setAttribute ("libraryFolder", libraryFolder);
        root.setAttribute ("editorScale", (double) editorScale.load());
    }

    if (disk != nullptr)
    {
        // A memory never changes, so its encoding is made once, outside the lock; hosts save often.
        if (encoded.isEmpty())
        {
            encoded = encodeImage (saved->image);
            const juce::ScopedLock lock (stateLock);
            if (memory == saved)
                encodedMemory = encoded;
        }
        disk->setAttribute ("data", encoded);
    }
    copyXmlToBinary (root, destData);
}

void OrvanePlayerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = xmlFromBlob (data, sizeInBytes);
    if (root == nullptr || ! root->hasTagName (stateTag))
        return;

    // Decoded before the lock: only the install waits for readers on other threads.
    auto* disk = root->getChildByName (diskTag);
    std::unique_ptr<orvane::memory::SoundMemory> restored;
    if (disk != nullptr)
    {
        std::string error;
        restored = orvane::memory::SoundMemory::fromImage (decodeImage (disk->getStringAttribute ("data")), error,
                                                           true);
    }

    // Nothing here tells the host anything: hosts restore the edit controller after this call, and a
    // host that re-reads the parameters in between gets the values from before the restore.
    programHandBack.restore ([&] { return applyState (*root, disk, std::move (restored)); });

    sendChangeMessage();
}

int OrvanePlayerProcessor::applyState (const juce::XmlElement& root, const juce::XmlElement* disk,
                                       std::unique_ptr<orvane::memory::SoundMemory> restored)
{
    const juce::ScopedLock lock (stateLock);
    if (root.hasAttribute ("libraryFolder"))
        libraryFolder = root.getStringAttribute ("libraryFolder");

    if (root.hasAttribute ("editorScale"))
    {
        const double scale = root.getDoubleAttribute ("editorScale");
        if (std::isfinite (scale))
            editorScale = (float) scale;
    }

    int restoredFirstPatch = -1;
    if (restored != nullptr)
    {
        // States saved before the type was kept name the disk by its memory image.
        auto savedType = disk->getStringAttribute ("machineType");
        if (! juce::StringArray { "W-30", "S-550", "S-50", "Unknown" }.contains (savedType))
            savedType = {};
        restoredFirstPatch = putMemoryInPlay (std::move (restored), disk->getStringAttribute ("name"),
                                              disk->getStringAttribute ("path"), true, savedType);
        modified = disk->getBoolAttribute ("modified");
    }

    if (auto* partsXml = root.getChildByName (partsTag))
    {
        int k = 0;
        for (auto* partXml : partsXml->getChildWithTagNameIterator (partTag.toString()))
        {
            if (k >= numParts)
                break;
            parts[k].channel = juce::jlimit (-1, 15, partXml->getIntAttribute ("channel", k));
            parts[k].patch = juce::jlimit (0, 15, partXml->getIntAttribute ("patch", k));
            const double level = partXml->getDoubleAttribute ("level", 1.0); // "nan" counts as absent
            parts[k].level = (float) juce::jlimit (0.0, 1.0, std::isnan (level) ? 1.0 : level);
            ++k;
        }
        selectedPart = juce::jlimit (0, numParts - 1, partsXml->getIntAttribute ("selected", 0));
    }

    // A restored disk without saved parameters plays its first used patch.
    const auto* params = root.getChildByName (parameters.state.getType());
    if (params != nullptr || restoredFirstPatch >= 0)
    {
        auto tree = params != nullptr ? juce::ValueTree::fromXml (*params) : parameters.copyState();
        if (params == nullptr)
            tree.getChildWithProperty (parameterIdKey, orvane::parameterIds::patch)
                .setProperty (parameterValueKey, restoredFirstPatch + 1, nullptr);

        for (auto param : tree)
        {
            // A damaged project can repeat an attribute: the framework's tree keeps both, plays the
            // first and saves the last, so the next restore would differ. Only the first stays.
            const auto id = param.getProperty (parameterIdKey);
            auto value = param.getProperty (parameterValueKey);
            // It can also hold "nan", which the parameter ranges pass straight to the engine;
            // a parameter whose saved value is not finite keeps its current value.
            if (! value.isVoid() && ! std::isfinite ((double) value))
                if (auto* current = parameters.getRawParameterValue (id.toString()))
                    value = current->load();
            param.removeAllProperties (nullptr);
            param.setProperty (parameterIdKey, id, nullptr);
            if (! value.isVoid())
                param.setProperty (parameterValueKey, value, nullptr);
        }
        programHandBack.drop(); // the saved patch wins over a program still waiting
        parameters.replaceState (tree);

        // What the "patch" parameter now holds; a patch missing from the tree takes its default, P1.
        const auto patch = tree.getChildWithProperty (parameterIdKey, orvane::parameterIds::patch)
                               .getProperty (parameterValueKey, 1);
        return juce::jlimit (1, numPrograms, juce::roundToInt ((double) patch)) - 1;
    }
    return -1;
}
