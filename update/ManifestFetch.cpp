#include "update/ManifestFetch.h"

#include "platform/ModulePin.h"
#include "plugin/JsonLimits.h"
#include "plugin/Utf8Text.h"

#include <system_error>
#include <thread>

namespace orvane
{
namespace
{
constexpr int chunkBytes = 512;
constexpr int maxManifestNesting = 4; // the manifest is one flat object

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
    if (! isWellFormedUtf8 (text, end))
        return {};
    return juce::String::fromUTF8 (text, static_cast<int> (end));
}

/** The body up to maxBodyBytes; false when the stream broke off. */
bool readBody (juce::WebInputStream& web, juce::MemoryBlock& body)
{
    char chunk[chunkBytes];
    while (body.getSize() < static_cast<size_t> (ManifestFetch::maxBodyBytes))
    {
        const auto wanted = juce::jmin (chunkBytes, ManifestFetch::maxBodyBytes - static_cast<int> (body.getSize()));
        const auto got = web.read (chunk, wanted);
        if (got > 0)
            body.append (chunk, static_cast<size_t> (got));
        if (got < wanted)
            return web.isExhausted() && ! web.isError();
    }
    return true;
}
} // namespace

/** One GET, shared by the download that waits for it and the detached thread that runs it and
    owns its stream. Cancelling a stream does not wake a connect in progress (curl notices only
    at its next time-out), so the waiter never joins that thread: it gives up, and the thread
    ends on its own. */
struct ManifestFetch::Connection
{
    juce::CriticalSection lock;
    juce::WebInputStream* stream = nullptr; // while the thread uses it, under lock
    bool abandoned = false;                 // under lock
    bool finished = false;                  // under lock
    std::optional<juce::MemoryBlock> body;  // under lock: a complete 200 answer
    juce::WaitableEvent done;

    void run (const juce::String& url)
    {
        juce::Thread::setCurrentThreadName ("Update connect"); // at most 15 characters on Linux
        juce::WebInputStream web (juce::URL (url), false);
        web.withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);
        bool wanted = false;
        {
            const juce::ScopedLock sl (lock);
            wanted = ! abandoned;
            stream = wanted ? &web : nullptr;
        }

        juce::MemoryBlock bytes;
        const bool complete = wanted && web.connect (nullptr) && web.getStatusCode() == 200 && readBody (web, bytes);
        {
            const juce::ScopedLock sl (lock);
            stream = nullptr;
            finished = true;
            if (complete && ! abandoned)
                body = std::move (bytes);
        }
        done.signal();
    }

    /** The body when the GET ended well; otherwise nothing, and a GET still running is cancelled
        and left to end by itself. */
    std::optional<juce::MemoryBlock> takeBody()
    {
        const juce::ScopedLock sl (lock);
        if (! finished && ! abandoned)
        {
            // The thread may outlive the plug-in's unloading: its code has to stay.
            platform::keepModuleLoaded();
            if (stream != nullptr)
                stream->cancel();
        }
        abandoned = true;
        return std::move (body);
    }
};

ManifestFetch::ManifestFetch (int budget) : budgetMs (budget)
{
}

ManifestFetch::~ManifestFetch() = default;

std::optional<juce::MemoryBlock> ManifestFetch::download (const juce::URL& url)
{
    auto started = std::make_shared<Connection>();
    {
        const juce::ScopedLock sl (lock);
        if (cancelled)
            return std::nullopt;
        connection = started;
    }

    try
    {
        // Text, not the URL: copying a URL trips UBSan in JUCE 7.0.5.
        std::thread ([started, text = url.toString (false)] { started->run (text); }).detach();
        started->done.wait (budgetMs);
    }
    catch (const std::system_error&) // no thread to be had
    {
    }

    auto body = started->takeBody();
    const juce::ScopedLock sl (lock);
    connection = nullptr;
    return cancelled ? std::nullopt : std::move (body);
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
    if (connection != nullptr)
        connection->done.signal();
}

Manifest ManifestFetch::parse (const juce::MemoryBlock& body)
{
    const auto text = firstCharacters (body, maxCharacters);
    if (! fitsJsonParser (text, maxManifestNesting))
        return {};

    const auto value = juce::JSON::parse (text);
    if (value.getDynamicObject() == nullptr) // an array counts as an object to var::isObject
        return {};
    return { true, value["version"].toString(), value["url"].toString(), value["notes"].toString() };
}
} // namespace orvane
