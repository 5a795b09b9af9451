#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace orvane
{
/** What one fetch of the update manifest gave: ok when the body was a JSON object. */
struct Manifest
{
    bool ok = false;
    juce::String version, url, notes;
};

/** The one place that opens a connection: an HTTP(S) GET of the update manifest, bounded in
    size and in time, redirects refused. The connection runs on a thread of its own that owns
    it, so a fetch ends by its deadline and at once on cancel, whatever the server does: a
    connection still stuck in a connect or a handshake is left to end by itself. */
class ManifestFetch
{
public:
    static constexpr int maxBodyBytes = 16384; // 4096 characters of UTF-8 at most
    static constexpr int maxCharacters = 4096; // what is parsed
    static constexpr int connectTimeoutMs = 8000;
    static constexpr int defaultBudgetMs = 15000; // the whole fetch, connecting included

    explicit ManifestFetch (int budgetMs = defaultBudgetMs);
    ~ManifestFetch();

    /** The body of a 200 answer, cut at maxBodyBytes; nothing on another status (a redirect
        too), a failed connection, the deadline or cancel. Blocks; fetch thread. */
    std::optional<juce::MemoryBlock> download (const juce::URL& url);

    /** download, then the manifest read from the body's first maxCharacters characters. */
    Manifest run (const juce::URL& url);

    /** Ends a running download at once and any later one before it starts. Any thread. */
    void cancel();

    /** The manifest in the first maxCharacters characters of a body. */
    static Manifest parse (const juce::MemoryBlock& body);

private:
    struct Connection;

    const int budgetMs;
    juce::CriticalSection lock;
    std::shared_ptr<Connection> connection; // the running download's, under lock
    bool cancelled = false;                 // under lock

    JUCE_DECLARE_NON_COPYABLE (ManifestFetch)
};
} // namespace orvane
