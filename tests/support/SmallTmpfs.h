#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>

namespace orvane::test
{
/** A small tmpfs mounted on a folder for the life of the object, so a full disk or a
    read-only folder is real. Mounting needs root (as in CI); mounted() is false elsewhere
    and the test skips. */
class SmallTmpfs
{
public:
    SmallTmpfs (const juce::File& mountPoint, int kilobytes) : folder (mountPoint)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (kilobytes) + "k";
        isMounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    ~SmallTmpfs()
    {
        if (isMounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    SmallTmpfs (const SmallTmpfs&) = delete;
    SmallTmpfs& operator= (const SmallTmpfs&) = delete;

    bool mounted() const { return isMounted; }

    /** Fills the file system up to the given number of free bytes (roughly: blocks are 4 KB). */
    bool leaveFree (juce::int64 bytes) const
    {
        const auto filler = folder.getChildFile ("filler");
        const auto toFill = folder.getBytesFreeOnVolume() - bytes;
        if (toFill <= 0)
            return true;
        juce::FileOutputStream out (filler);
        out.writeRepeatedByte (0, (size_t) toFill);
        out.flush();
        return folder.getBytesFreeOnVolume() <= bytes + 4096;
    }

    void freeSpace() const { folder.getChildFile ("filler").deleteFile(); }

    bool makeReadOnly() const
    {
        return ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    juce::File folder;
    bool isMounted = false;
};
} // namespace orvane::test
