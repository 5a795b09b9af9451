#pragma once

#include <memory>

#include <juce_core/juce_core.h>

namespace orvane::platform
{

/** Reads pieces of a file, each exactly as far as asked: the system reads no further ahead, so a
    reader of a file's first tenth does not wait for the disk to read the rest (Linux reads up to
    megabytes ahead of a file read from its start). A regular file only. Any thread. */
class FilePieces
{
public:
    explicit FilePieces (const juce::File& file);
    ~FilePieces();

    bool openedOk() const;
    juce::int64 getSize() const;

    /** count bytes at offset; false unless all of them were read. */
    bool read (juce::int64 offset, void* destination, size_t count);

    /** Asks the disk at once for count bytes at offset, in one request, for the reads that follow
        (through any stream of the file): where the disk is slow to answer, one wait instead of many. */
    void readSoon (juce::int64 offset, juce::int64 count);

private:
    struct Native;
    std::unique_ptr<Native> native;
};

} // namespace orvane::platform
