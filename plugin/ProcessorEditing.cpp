// Memory edits and auditions for the disk library (message thread).

#include "plugin/OrvanePlayerProcessor.h"

#include "memory/BlankDisk.h"
#include "platform/DocumentsFolder.h"

std::vector<uint8_t> OrvanePlayerProcessor::copyImageBytes() const
{
    const auto current = getMemory();
    return current != nullptr ? current->image : orvane::memory::makeBlankImage();
}

orvane::memory::MemorySpace OrvanePlayerProcessor::getMemoryUsage() const
{
    const auto current = getMemory();
    return orvane::memory::getMemorySpace (current != nullptr ? current->image : orvane::memory::blankImage());
}

// The operation works on a private copy of the image, which is then decoded into a new memory. If
// decoding fails, the memory in play stays as it was and the decoder's text is returned.
orvane::memory::Result OrvanePlayerProcessor::applyMemoryEdit (const orvane::memory::Operation& operation,
                                                               const juce::String& newName, bool clearModified)
{
    auto image = copyImageBytes();
    const auto result = operation (image);

    std::string error;
    auto edited = orvane::memory::SoundMemory::fromImage (image, error, true);
    if (edited == nullptr)
        return { false, juce::String (error) };

    const auto currentName = getMemoryName();
    const auto name = newName.isNotEmpty()       ? newName
                      : currentName.isNotEmpty() ? currentName
                                                 : juce::String ("NEW MEMORY");
    // Passing false for reset keeps the current patch, the parts and the machine type, and marks
    // the memory as modified. That is why the flag can only be cleared after this call.
    installMemory (std::move (edited), name, getMemoryPath(), false);
    if (clearModified)
        setModified (false);
    return result;
}

// Decoding happens before the engine lock is taken, so the lock covers only the pointer swap and
// the audition settings. An image that does not decode leaves any running audition untouched.
void OrvanePlayerProcessor::startAudition (const std::vector<uint8_t>& image, int patch, int tone)
{
    std::unique_ptr<orvane::memory::SoundMemory> decoded;
    // Auditioning the same bytes again reuses the decoded memory.
    if (auditionMemory == nullptr || auditionMemory->image != image)
    {
        std::string error;
        decoded = orvane::memory::SoundMemory::fromImage (image, error, false);
        if (decoded == nullptr)
            return;
    }

    {
        const juce::SpinLock::ScopedLockType lock (engineLock);
        if (decoded != nullptr)
        {
            // The engine gets the new pointer before the swap, while decoded still owns it.
            // Afterwards auditionMemory owns it and decoded holds the old one.
            auditionEngine.setMemory (decoded.get());
            std::swap (auditionMemory, decoded);
        }
        // Only the first audition resets the main engine; switching tones while one is active does
        // not.
        if (! auditionActive.load())
            mainEngine.reset();
        auditionPatch = juce::jlimit (0, numPrograms - 1, patch);
        auditionTone = tone;
        auditionActive = true;
    }
    decoded.reset(); // the replaced audition memory, freed outside the lock
}

// Returns whether an audition was running. The decoded memory is kept, so the next audition of the
// same image starts without decoding.
bool OrvanePlayerProcessor::stopAudition()
{
    if (! auditionActive.load())
        return false;

    const juce::SpinLock::ScopedLockType lock (engineLock);
    auditionEngine.reset();
    auditionActive = false;
    return true;
}

juce::String OrvanePlayerProcessor::getLibraryFolder() const
{
    const juce::ScopedLock lock (stateLock);
    return libraryFolder;
}

void OrvanePlayerProcessor::setLibraryFolder (const juce::String& folder)
{
    const juce::ScopedLock lock (stateLock);
    libraryFolder = folder;
}

// Tries the saved library folder, then the folder of the current disk file, then the documents
// folder.
juce::File OrvanePlayerProcessor::getDefaultBrowseFolder() const
{
    // The saved folder comes from a project file: only an absolute path can name a folder.
    if (const auto saved = getLibraryFolder(); juce::File::isAbsolutePath (saved))
        if (const juce::File folder (saved); folder.isDirectory())
            return folder;

    if (const auto path = getMemoryPath(); juce::File::isAbsolutePath (path))
        if (const auto parent = juce::File (path).getParentDirectory(); parent.isDirectory())
            return parent;

    return orvane::platform::documentsFolder();
}
