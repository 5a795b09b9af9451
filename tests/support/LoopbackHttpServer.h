#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** An HTTP server on 127.0.0.1 at a free port, for tests of code that fetches: it answers every
    request the same way, one connection at a time, until it is destroyed. Starting it clears
    the proxy variables, so curl talks to it directly. */
class LoopbackHttpServer : private juce::Thread
{
public:
    enum class Mode
    {
        canned,  // the status and the body, then close
        endless, // status 200 and body bytes until the client goes
        trickle, // status 200, then the body one byte every 5 ms, round and round
        silent,  // accept, read the request, never answer (over https: a handshake that never ends)
        redirect // the first request gets a 302 to /moved on this server, later ones the canned answer
    };

    LoopbackHttpServer (Mode mode, int status = 200, const juce::String& body = {});
    ~LoopbackHttpServer() override;

    /** http://127.0.0.1:port followed by path. */
    juce::URL url (const juce::String& path = "/version.json") const;

    /** Requests received so far. */
    int requests() const noexcept { return requestCount.load(); }
    int connections() const noexcept { return connectionCount.load(); }

    /** Waits up to timeoutMs for at least count requests, or bytes received (a client that
        has sent its first bytes over https waits in its handshake). */
    bool waitForRequests (int count, int timeoutMs) const { return waitFor (requestCount, count, timeoutMs); }
    bool waitForBytes (int count, int timeoutMs) const { return waitFor (byteCount, count, timeoutMs); }

    /** A URL on a port nobody listens on. */
    static juce::URL refusedUrl();

private:
    static bool waitFor (const std::atomic<int>& counter, int count, int timeoutMs);
    void run() override;
    void serve (juce::StreamingSocket& client);
    bool send (juce::StreamingSocket& client, const void* data, int size);

    const Mode mode;
    const int status;
    const juce::MemoryBlock body;
    juce::StreamingSocket listener;
    std::atomic<int> requestCount { 0 };
    std::atomic<int> connectionCount { 0 };
    std::atomic<int> byteCount { 0 };
};
