// Installing memories and managing the parts and the current patch (message thread).

#include "plugin/OrvanePlayerProcessor.h"

#include "diskimage/DiskImage.h"
#include "platform/WholeFiles.h"
#include "diskimage/FloppyImage.h"
#include "memory/BlankDisk.h"
#include "memory/DiskLayout.h"
#include "plugin/ParameterIds.h"

namespace
{
// Falls back to 0 when no patch is used, so the result is a valid index even for a blank disk.
int firstUsedPatch (const orvane::memory::SoundMemory& memory)
{
    for (int p = 0; p < OrvanePlayerProcessor::numPrograms; ++p)
        if (orvane::memory::isPatchUsed (memory.patches[(size_t) p]))
            return p;
    return 0;
}
} // namespace

void OrvanePlayerProcessor::installMemory (std::unique_ptr<orvane::memory::SoundMemory> newMemory,
                                           const juce::String& name, const juce::String& path, bool reset,
                                           const juce::String& machineType)
{
    // The state lock is released again when this returns, so the patch selection and host
    // notification below run without it.
    const int firstUsed = putMemoryInPlay (std::move (newMemory), name, path, reset, machineType);
    if (reset)
        selectPatch (firstUsed);

    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

// The part of an install that tells the host nothing, which lets applyState use it during a
// restore. The first used patch is returned for the caller to select.
int OrvanePlayerProcessor::putMemoryInPlay (std::unique_ptr<orvane::memory::SoundMemory> newMemory,
                                            const juce::String& name, const juce::String& path, bool reset,
                                            const juce::String& machineType)
{
    jassert (newMemory != nullptr);
    // Must be read before the next statement moves ownership out of newMemory.
    const int firstUsed = firstUsedPatch (*newMemory);
    // Ends up holding the replaced memory, which is freed after the engine lock is released (on a
    // restore still inside the restore's locks), or later by the last reader that still holds it.
    std::shared_ptr<const orvane::memory::SoundMemory> replaced (std::move (newMemory));

    // Taken before the engine lock; keep that order. The lock is re-entrant, which this relies on:
    // applyState already holds it, and restorePartSet takes it again through getMemory.
    const juce::ScopedLock lock (stateLock);
    {
        const juce::SpinLock::ScopedLockType engine (engineLock);
        // At this point replaced still holds the new memory. The engine is switched to it first,
        // then the swap makes the memory member its owner, so the engine never points at a freed
        // memory.
        mainEngine.setMemory (replaced.get());
        std::swap (memory, replaced);
    }
    // The cached text belongs to the old image. Left in place, the next state save would write the
    // old disk under the new name.
    encodedMemory = {};

    memoryName = name;
    memoryPath = path;
    statusMessage = {};
    // A freshly loaded disk starts unmodified, while an edit installs with reset false and counts
    // as modified.
    modified = ! reset;

    if (reset)
    {
        diskMachineType = machineType.isNotEmpty() ? machineType : juce::String (memory->machineType);
        tonePlayIndex = -1;
        programHandBack.drop();
        // Has to follow the swap, because it reads the part set from the memory now in play.
        restorePartSet();
    }
    return firstUsed;
}

// Decodes a raw image and installs it with a full reset. On failure only the status text changes,
// and the memory in play stays.
bool OrvanePlayerProcessor::installImage (const std::vector<uint8_t>& image, const juce::String& name,
                                          const juce::String& path, const juce::String& sourceMachineType)
{
    namespace layout = orvane::memory::layout;
    std::string error;
    std::unique_ptr<orvane::memory::SoundMemory> decoded;
    std::string machineType;

    if (image.size() == layout::imageSize)
    {
        // Read from the source image, because the graft below replaces the header and the foreign
        // type would be lost.
        machineType = layout::machineType (image.data());
        auto grafted = image;
        if (machineType != "W-30")
        {
            // Foreign disks get the blank W-30 header and ROM-tone records around their sound area.
            grafted = orvane::memory::makeBlankImage();
            std::copy (image.begin() + layout::soundArea, image.end(), grafted.begin() + layout::soundArea);
        }
        decoded = orvane::memory::SoundMemory::fromImage (grafted, error, false);
    }
    else
    {
        // Never graft from a short image: the decoder's size text explains the refusal.
        decoded = orvane::memory::SoundMemory::fromImage (image, error, false);
    }

    if (decoded == nullptr)
    {
        setStatus (name + ": " + juce::String (error));
        return false;
    }

    // The caller's type wins, then the type read from the disk. If both are empty, putMemoryInPlay
    // uses the decoded memory's own type.
    installMemory (std::move (decoded), name, path, true,
                   sourceMachineType.isNotEmpty() ? sourceMachineType : juce::String (machineType));
    return true;
}

bool OrvanePlayerProcessor::loadImageBytes (const std::vector<uint8_t>& bytes, const juce::String& name,
                                            const juce::String& path)
{
    std::string error;
    const auto image = orvane::normaliseFloppyImage (bytes, error);
    if (image.empty())
    {
        setStatus (name + ": " + juce::String (error));
        return false;
    }
    return installImage (image, name, path);
}

// Checks and reads the file, then hands its bytes to loadImageBytes, which normalises them for
// installImage. Each refusal sets a status text and returns false.
bool OrvanePlayerProcessor::loadImageFile (const juce::File& file)
{
    const auto name = file.getFileName();
    if (! orvane::isRegularFile (file))
    {
        setStatus ("Could not read " + name);
        return false;
    }

    // A hard-disk or CD image can be gigabytes: refuse it before reading anything.
    if (file.getSize() > orvane::maxFloppyFileBytes)
    {
        setStatus (name + ": " + orvane::hardDiskImageMessage);
        return false;
    }

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
    {
        setStatus ("Could not read " + name);
        return false;
    }

    const auto* data = static_cast<const uint8_t*> (block.getData());
    return loadImageBytes (std::vector<uint8_t> (data, data + block.getSize()), name, file.getFullPathName());
}

void OrvanePlayerProcessor::newMemory()
{
    std::string error;
    // The empty path means there is no disk file, so getDefaultBrowseFolder has no parent folder
    // to take from it.
    if (auto blank = orvane::memory::SoundMemory::fromImage (orvane::memory::makeBlankImage(), error, true))
        installMemory (std::move (blank), "NEW MEMORY", {}, true);
}

void OrvanePlayerProcessor::restorePartSet()
{
    const auto current = getMemory();
    for (int i = 0; i < numParts; ++i)
    {
        if (current != nullptr)
        {
            const auto& entry = current->partSet[(size_t) i];
            parts[i].channel = entry.channel;
            parts[i].patch = entry.patch;
            // Scales 0..127 to 0..1: 127 gives 1.0 and 64 gives about 0.504.
            parts[i].level = (float) entry.level / 127.0f;
        }
        else
        {
            parts[i].channel = i;
            parts[i].patch = i;
            parts[i].level = 1.0f;
        }
    }
    sendChangeMessage();
}

// The clamped patch goes to programHandBack before showPatch changes the parameter. Choosing a
// patch also ends tone play.
void OrvanePlayerProcessor::selectPatch (int index)
{
    const int patch = juce::jlimit (0, numPrograms - 1, index);
    programHandBack.patchChosen (patch);
    showPatch (patch);
}

void OrvanePlayerProcessor::showPatch (int patch)
{
    tonePlayIndex = -1;
    // The parameter counts patches from 1, so patch 0 is stored as 1; getCurrentPatch subtracts it
    // again.
    if (auto* parameter = parameters.getParameter (orvane::parameterIds::patch))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (patch + 1)));
    sendChangeMessage();
}

void OrvanePlayerProcessor::setTonePlay (int tone)
{
    // Without a memory, or for a tone below 0 or from noToneFrom up, the index becomes -1, the
    // same value that choosing a patch sets.
    tonePlayIndex = getMemory() != nullptr && tone >= 0 && tone < orvane::memory::layout::noToneFrom ? tone : -1;
    sendChangeMessage();
}

void OrvanePlayerProcessor::setPartPatch (int part, int patch)
{
    if (part < 0 || part >= numParts)
        return;
    parts[part].patch = juce::jlimit (0, 15, patch);
    sendChangeMessage();
}

void OrvanePlayerProcessor::setPartChannel (int part, int channel)
{
    if (part < 0 || part >= numParts)
        return;
    // Channels run from 0 to 15, and -1 is also accepted; getKeyboardChannel turns that -1 into 0.
    parts[part].channel = juce::jlimit (-1, 15, channel);
    sendChangeMessage();
}

// Sends no change message, unlike the patch and channel setters.
void OrvanePlayerProcessor::setPartLevel (int part, float level)
{
    if (part < 0 || part >= numParts)
        return;
    parts[part].level = juce::jlimit (0.0f, 1.0f, level);
}

// Clamps the index where the setters ignore a bad one, so a caller always gets an existing part.
OrvanePlayerProcessor::Part OrvanePlayerProcessor::getPart (int part) const
{
    return parts[juce::jlimit (0, numParts - 1, part)];
}

void OrvanePlayerProcessor::setSelectedPart (int index)
{
    selectedPart = juce::jlimit (0, numParts - 1, index);
    sendChangeMessage();
}

bool OrvanePlayerProcessor::isMultiMode() const
{
    return raw.mode->load() > 0.5f;
}

int OrvanePlayerProcessor::getCurrentPatch() const
{
    return programHandBack.current ((int) raw.patch->load() - 1);
}

int OrvanePlayerProcessor::getDisplayedPatch() const
{
    // In multi mode the selected part decides, otherwise the single current patch.
    return isMultiMode() ? parts[selectedPart].patch.load() : getCurrentPatch();
}

int OrvanePlayerProcessor::getKeyboardChannel() const
{
    if (! isMultiMode())
        return 0;
    return juce::jmax (0, parts[selectedPart].channel.load());
}

void OrvanePlayerProcessor::setStatus (const juce::String& text)
{
    {
        // The inner scope releases the lock before the change message is sent.
        const juce::ScopedLock lock (stateLock);
        statusMessage = text;
    }
    sendChangeMessage();
}

// The returned pointer shares ownership, so a reader can keep using this memory after another one
// is installed. Hold on to one result rather than calling twice, since an install may come in
// between.
std::shared_ptr<const orvane::memory::SoundMemory> OrvanePlayerProcessor::getMemory() const
{
    const juce::ScopedLock lock (stateLock);
    return memory;
}

juce::String OrvanePlayerProcessor::getMemoryName() const
{
    const juce::ScopedLock lock (stateLock);
    return memoryName;
}

juce::String OrvanePlayerProcessor::getMemoryPath() const
{
    const juce::ScopedLock lock (stateLock);
    return memoryPath;
}

juce::String OrvanePlayerProcessor::getDiskMachineType() const
{
    const juce::ScopedLock lock (stateLock);
    return diskMachineType;
}

juce::String OrvanePlayerProcessor::getStatus() const
{
    const juce::ScopedLock lock (stateLock);
    return statusMessage;
}

bool OrvanePlayerProcessor::isModified() const
{
    const juce::ScopedLock lock (stateLock);
    return modified;
}

// Copies all fields under one lock, so name, path and flags belong to the same memory. Separate
// getter calls could mix values from before and after an install.
OrvanePlayerProcessor::Snapshot OrvanePlayerProcessor::takeSnapshot() const
{
    const juce::ScopedLock lock (stateLock);
    return { memory, memoryName, memoryPath, diskMachineType, statusMessage, libraryFolder, modified };
}

void OrvanePlayerProcessor::setModified (bool isNowModified)
{
    const juce::ScopedLock lock (stateLock);
    modified = isNowModified;
}
