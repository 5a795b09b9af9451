/*
 * Answers from stat and statfs, called on the native file so that names with kept bytes still
 * reach their file. Both calls follow links, so times, identities and file system types are those
 * of a link's target. isSystemFolder knows /dev and /run by folderIdentity, and the rest by the
 * type of file system they lie on.
 */
#include "platform/FileAttributes.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <iterator>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace orvane::platform
{

bool isHiddenOrUnreadable (const juce::File& file)
{
    struct stat info;
    // The name is tested first, so a dot file needs no system call. A link whose target is gone
    // fails stat and counts as unreadable.
    return file.getFileName().startsWithChar ('.')
           || stat (nativeFile (file).getFullPathName().toRawUTF8(), &info) != 0;
}

juce::int64 lastWriteTimeMs (const juce::File& file)
{
    struct stat info;
    if (stat (nativeFile (file).getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // 12 s and 345678901 ns give 12000 + 345 = 12345 ms.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::optional<std::pair<juce::uint64, juce::uint64>> folderIdentity (const juce::File& folder)
{
    struct stat info;
    if (stat (nativeFile (folder).getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    // Inode numbers repeat from one device to another, so neither half is enough alone.
    return std::pair<juce::uint64, juce::uint64> { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

bool isSystemFolder (const juce::File& folder)
{
    // Device nodes and runtime state: tmpfs like any user folder, so told by what they are,
    // however they are reached.
    static const auto dev = folderIdentity (juce::File ("/dev"));
    // Like dev, looked up once, at the first call, and kept for the life of the process.
    static const auto run = folderIdentity (juce::File ("/run"));
    const auto identity = folderIdentity (folder);
    // Two empty optionals compare equal: without has_value, an unreadable folder would match a
    // /dev or /run that could not be read.
    if (identity.has_value() && (identity == dev || identity == run))
        return true;

    struct statfs info;
    if (statfs (nativeFile (folder).getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // The kernel's file systems: /proc alone has links that loop for ever (/proc/self/task/N/fd).
    static constexpr decltype (info.f_type) kernelTypes[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,   DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, SECURITYFS_MAGIC,
        DEBUGFS_MAGIC,    TRACEFS_MAGIC, PSTOREFS_MAGIC,     BPF_FS_MAGIC,       HUGETLBFS_MAGIC,     BINFMTFS_MAGIC,
        EFIVARFS_MAGIC,   NSFS_MAGIC,    SELINUX_MAGIC,      SMACK_MAGIC,        AUTOFS_SUPER_MAGIC,
        0x19800202, // mqueue
        0x62656570, // configfs
        0x65735543, // fusectl
    };
    return std::find (std::begin (kernelTypes), std::end (kernelTypes), info.f_type) != std::end (kernelTypes);
}

} // namespace orvane::platform
