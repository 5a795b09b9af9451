#include "update/ManifestFetch.h"

#include <thread>

namespace orvane
{
namespace
{
constexpr int chunkBytes = 512;

/** The bytes of the first count characters, when they are valid UTF-8; a cut body may end
    inside a character. */
juce::String firstCharacters (const juce::MemoryBlock& bytes, int count)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    size_t end = 0;
    for (int characters = 0; end < bytes.getSize(); ++end)
    {
        const bool startsCharacter = (data[end] & 0xC0) != 0x80;
        if (startsCharacter && characters++ == count)
            break;
    }

    const auto* text = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (end)))
        return {};
    return juce::String::fromUTF8 (text, static_cast<int> (end));
}
} // namespace

ManifestFetch::ManifestFetch (int budget) : budgetMs (budget) {}

ManifestFetch::~ManifestFetch() = default;

std::optional<juce::MemoryBlock> ManifestFetch::download (const juce::URL& url)
{
    juce::WebInputStream web (url, false);
    web.withConnectionTimeout (juce::jmin (connectTimeoutMs, budgetMs));
    {
        const juce::ScopedLock sl (lock);
        if (cancelled)
            return std::nullopt;
        stream = &web;
    }

    // curl only gives up on connecting or below 100 bytes/s; the deadline covers the rest.
    juce::WaitableEvent finished;
    std::thread deadline ([this, &finished] {
        if (! finished.wait (budgetMs))
            abortStream();
    });

    juce::MemoryBlock body;
    const bool complete = web.connect (nullptr) && web.getStatusCode() == 200 && read (web, body);

    finished.signal();
    deadline.join();
    {
        const juce::ScopedLock sl (lock);
        stream = nullptr;
        if (cancelled)
            return std::nullopt;
    }
    if (! complete)
        return std::nullopt;
    return body;
}

bool ManifestFetch::read (juce::WebInputStream& web, juce::MemoryBlock& body)
{
    char chunk[chunkBytes];
    while (body.getSize() < static_cast<size_t> (maxBodyBytes))
    {
        const auto wanted = juce::jmin (chunkBytes, maxBodyBytes - static_cast<int> (body.getSize()));
        const auto got = web.read (chunk, wanted);
        if (got > 0)
            body.append (chunk, static_cast<size_t> (got));
        if (got < wanted)
            return web.isExhausted() && ! web.isError();
    }
    return true;
}

Manifest ManifestFetch::run (const juce::URL& url)
{
    const auto body = download (url);
    return body ? parse (*body) : Manifest {};
}

void ManifestFetch::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;
    abortStream();
}

void ManifestFetch::abortStream()
{
    const juce::ScopedLock sl (lock);
    if (stream != nullptr)
        stream->cancel();
}

Manifest ManifestFetch::parse (const juce::MemoryBlock& body)
{
    const auto value = juce::JSON::parse (firstCharacters (body, maxCharacters));
    if (value.getDynamicObject() == nullptr) // an array counts as an object to var::isObject
        return {};
    return { true, value["version"].toString(), value["url"].toString(), value["notes"].toString() };
}
} // namespace orvane
