/*
 * Serves canned or deliberately awkward HTTP responses from a background thread on the loopback
 * interface. The constructor binds the listener and starts the thread; run accepts one client at a
 * time, and serve reads its request and answers according to the mode. The test thread sees
 * progress only through atomic counters, which waitFor polls. Waits on sockets are cut into short
 * steps so that the destructor can stop the thread while a client is connected.
 */
#include "support/LoopbackHttpServer.h"

#include <cstdlib>

namespace
{
constexpr int pollMs = 20; // how often the server looks at its exit flag

void clearProxyVariables()
{
    for (const char* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        unsetenv (name);
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Mode serverMode, int statusCode, const juce::String& bodyText)
    : juce::Thread ("Loopback HTTP"),
      mode (serverMode),
      status (statusCode),
      body (bodyText.toRawUTF8(), bodyText.getNumBytesAsUTF8())
{
    clearProxyVariables();
    // Port 0 lets the system pick a free port, which url then asks the listener for.
    const bool listening = listener.createListener (0, "127.0.0.1");
    jassert (listening);
    juce::ignoreUnused (listening);
    // Last, since run uses the listener at once.
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread must end before the listener is closed, because run is still polling it.
    signalThreadShouldExit();
    waitForThreadToExit (10000);
    listener.close();
}

juce::URL LoopbackHttpServer::url (const juce::String& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
}

bool LoopbackHttpServer::waitFor (const std::atomic<int>& counter, int count, int timeoutMs)
{
    // Checks the counter first, so a count already reached returns true even with a zero timeout.
    for (const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
         counter.load() < count; juce::Thread::sleep (5))
        if (juce::Time::getMillisecondCounter() > end)
            return false;
    return true;
}

juce::URL LoopbackHttpServer::refusedUrl()
{
    // Bind a free port, then let it go: nothing listens there afterwards.
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/version.json");
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, pollMs) <= 0)
            continue;
        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
        {
            ++connectionCount;
            serve (*client);
        }
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& client)
{
    // Read the request up to its blank line.
    juce::String request;
    char byte = 0;
    while (! request.endsWith ("\r\n\r\n") && ! threadShouldExit())
    {
        if (client.waitUntilReady (true, pollMs) <= 0)
            continue;
        if (client.read (&byte, 1, false) != 1)
            return;
        // Counted as it arrives, so waitForBytes sees a client whose bytes never form a complete
        // request. requestCount moves only after the blank line.
        ++byteCount;
        request += byte;
    }
    // The increment stands first so that it happens in every mode; after the && it would be
    // skipped in the others.
    const bool redirecting = ++requestCount == 1 && mode == Mode::redirect;

    if (mode == Mode::silent)
    {
        while (! threadShouldExit() && client.isConnected())
            wait (pollMs);
        return;
    }

    const bool sized = mode == Mode::canned || mode == Mode::redirect;
    juce::String head = "HTTP/1.1 " + juce::String (redirecting ? 302 : status) + " Canned\r\nConnection: close\r\n";
    if (redirecting)
        head << "Location: " << url ("/moved").toString (false) << "\r\n";
    // The endless and trickle answers carry no length, so the client takes the body to last until
    // the connection closes.
    if (sized)
        head << "Content-Length: " << juce::String (body.getSize()) << "\r\n";
    head << "\r\n";
    if (! send (client, head.toRawUTF8(), static_cast<int> (head.getNumBytesAsUTF8())))
        return;

    if (sized)
    {
        send (client, body.getData(), static_cast<int> (body.getSize()));
        return;
    }

    const auto* bytes = static_cast<const char*> (body.getData());
    const auto size = static_cast<int> (body.getSize());
    if (mode == Mode::endless)
        while (send (client, bytes, size))
            ;
    else
        for (int i = 0; send (client, bytes + i, 1); i = (i + 1) % size)
            wait (5);
}

bool LoopbackHttpServer::send (juce::StreamingSocket& client, const void* data, int size)
{
    // Write in steps so a client that stops reading never blocks the exit.
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        if (threadShouldExit())
            return false;
        const int ready = client.waitUntilReady (false, pollMs);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        const int written = client.write (bytes, size);
        if (written <= 0)
            return false;
        // A write may take only part of the data, so the rest is sent on the next pass.
        bytes += written;
        size -= written;
    }
    return true;
}
