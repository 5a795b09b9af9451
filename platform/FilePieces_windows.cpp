#include "platform/FilePieces.h"

namespace orvane::platform
{

// Windows reads ahead only as far as its cache manager guesses: the framework's stream will do.
struct FilePieces::Native
{
    explicit Native (const juce::File& file) : stream (file) {}
    juce::FileInputStream stream;
};

FilePieces::FilePieces (const juce::File& file) : native (std::make_unique<Native> (file))
{
}

FilePieces::~FilePieces() = default;

bool FilePieces::openedOk() const
{
    return native->stream.openedOk();
}

juce::int64 FilePieces::getSize() const
{
    return openedOk() ? native->stream.getTotalLength() : 0;
}

bool FilePieces::read (juce::int64 offset, void* destination, size_t count)
{
    return openedOk() && native->stream.setPosition (offset)
           && native->stream.read (destination, (int) count) == (int) count;
}

void FilePieces::readSoon (juce::int64, juce::int64)
{
}

} // namespace orvane::platform
