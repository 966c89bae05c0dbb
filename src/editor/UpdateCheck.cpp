/*
 * Runs one delayed request on a background thread and publishes a newer version through strings
 * under a lock and an atomic flag. Checker::acquire hands the same checker to each caller while
 * one is alive; its thread waits, fetches, parses and compares, then ends. The fetch keeps its
 * current stream where cancel can reach it, so stop can interrupt a transfer from another thread.
 * The page address is checked in full only when pageToOpen is called.
 */
#include "editor/UpdateCheck.h"

#include <dlfcn.h>

#ifndef LUMBRANT_UPDATE_URL
 #define LUMBRANT_UPDATE_URL ""
#endif
#ifndef LUMBRANT_PRODUCT_URL
 #define LUMBRANT_PRODUCT_URL ""
#endif

namespace LumbrantUpdate
{
namespace
{
juce::StringArray versionParts (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.trim(), ".", "");
    return parts;
}

int partValue (const juce::String& part)
{
    // The leading digits; none count as 0.
    return part.initialSectionContainingOnly ("0123456789").getIntValue();
}

// JUCE opens libcurl by one of these names when the first URL is read, and has
// no way to fail cleanly when none is there: the fetch asks first and gives no
// answer without it. The library found is never unloaded: curl and its TLS
// library keep global state for the life of the process, which an unload at
// exit would strand (and JUCE's own handle may be closed before ours).
bool curlAvailable()
{
    // A function static is initialised once, even with several threads calling, so a failed search
    // is also remembered until the process ends.
    static const bool found = []
    {
        for (const char* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if (::dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr)
                return true;
        return false;
    }();
    return found;
}

class WebFetch : public Fetch
{
public:
    bool get (const juce::URL& url, juce::String& body, const std::function<bool()>& shouldStop) override
    {
        if (! curlAvailable())
            return false;
        auto stream = std::make_shared<juce::WebInputStream> (url, false);
        {
            // Publishing the stream and testing cancelled under one lock leaves no gap: a cancel
            // before this point makes get return false, a later one finds the stream.
            const std::lock_guard<std::mutex> guard (mutex);
            if (cancelled)
                return false;
            current = stream;
        }
        // Has to be set before read connects, or it would not apply to this connection.
        stream->withConnectionTimeout (5000);
        // Runs without the mutex; otherwise cancel would block until the transfer was over.
        const bool ok = read (*stream, body, shouldStop);
        const std::lock_guard<std::mutex> guard (mutex);
        current.reset();
        return ok;
    }

    void cancel() override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        // Never reset, so after one cancel each later get on this object fails too.
        cancelled = true;
        if (current != nullptr)
            current->cancel();
    }

private:
    static bool read (juce::WebInputStream& stream, juce::String& body, const std::function<bool()>& shouldStop)
    {
        if (! stream.connect (nullptr) || stream.getStatusCode() != 200 || shouldStop())
            return false;
        juce::MemoryOutputStream bytes;
        char chunk[4096];
        while (! stream.isExhausted())
        {
            if (shouldStop())
                return false;
            const int got = stream.read (chunk, (int) sizeof (chunk));
            if (got <= 0)
                break;
            bytes.write (chunk, (size_t) got);
            // Tested after each chunk is added: exactly 65536 bytes pass, one more gives up, and
            // the buffer never grows more than one chunk past the limit.
            if (bytes.getDataSize() > (size_t) maxBytes)
                return false;
        }
        body = bytes.toUTF8();
        return ! shouldStop();
    }

    std::mutex mutex;
    std::shared_ptr<juce::WebInputStream> current;
    bool cancelled = false;
};
} // namespace

// Compares part by part as numbers, and the first difference decides. "0.9.23" is newer than
// "0.9.4" because 23 > 4, though it sorts lower as text. "1.0" and "1" are equal, and
// "0.9.23-beta" equals "0.9.23" since only leading digits count.
bool isNewer (const juce::String& a, const juce::String& b)
{
    const auto pa = versionParts (a), pb = versionParts (b);
    for (int i = 0; i < juce::jmax (pa.size(), pb.size()); ++i)
    {
        const int x = i < pa.size() ? partValue (pa[i]) : 0;
        const int y = i < pb.size() ? partValue (pb[i]) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool isSafePage (const juce::String& url)
{
    if (url.length() > 2048 || ! url.startsWithIgnoreCase ("https://"))
        return false;
    for (auto c : url)
        if (c <= 32 || c >= 127 || juce::String ("\"'`$\\<>").containsChar (c))
            return false;
    return juce::URL (url).getDomain().isNotEmpty();
}

juce::String pageToOpen (const juce::String& advertised, const juce::String& productPage)
{
    if (isSafePage (advertised))
        return advertised;
    return isSafePage (productPage) ? productPage : juce::String();
}

std::unique_ptr<Fetch> makeWebFetch()
{
    return std::make_unique<WebFetch>();
}

// Returns the one mutable instance. A checker copies it when made, so later changes reach only the
// next checker.
Config& config()
{
    static Config settings { LUMBRANT_UPDATE_URL, LUMBRANT_PRODUCT_URL };
    return settings;
}

//==============================================================================
Checker::Checker (const Config& c) : juce::Thread ("Lumbrant update check"), settings (c), fetch (c.makeFetch())
{
    // Started in the body, when all members exist, because run uses settings and fetch from the
    // new thread.
    startThread (juce::Thread::Priority::low);
}

Checker::~Checker()
{
    // The thread must be joined here, while the members that run uses are still alive.
    stop();
}

std::shared_ptr<Checker> Checker::acquire()
{
    static std::mutex sharing;
    // Weak, so the last owner's release ends the checker. A later acquire makes a new one, which
    // checks again with dismissed back at false.
    static std::weak_ptr<Checker> shared;
    const std::lock_guard<std::mutex> guard (sharing);
    if (auto existing = shared.lock())
        return existing;
    if (config().updateUrl.isEmpty())
        return nullptr;
    auto made = std::make_shared<Checker> (config());
    shared = made;
    return made;
}

void Checker::stop()
{
    // The exit flag goes first, so that run sees it as soon as the cancelled fetch or the woken
    // wait returns.
    signalThreadShouldExit();
    fetch->cancel();
    notify();
    waitForThreadToExit (-1);
}

juce::String Checker::latestVersion() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return version;
}

juce::String Checker::downloadPage() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return page;
}

void Checker::run()
{
    // Returns early when stop calls notify, hence the exit test right after it.
    wait (settings.waitMs);
    if (threadShouldExit())
        return;

    // The changing time parameter makes each request address different, so a cache keyed on the
    // address does not answer with an old document.
    const auto url = juce::URL (settings.updateUrl)
                         .getChildURL ("versao.json")
                         .withParameter ("t", juce::String (juce::Time::currentTimeMillis()));
    juce::String body;
    if (! fetch->get (url, body, [this] { return threadShouldExit(); }) || threadShouldExit())
        return;

    // Text that is not valid JSON parses to a void value, which isObject turns away as well.
    const auto document = juce::JSON::parse (body);
    if (! document.isObject())
        return;
    const auto latest = document["version"].toString().trim();
    auto advertised = document["url"].toString().trim();
    // A missing url reads as empty text and so also falls back to the product page.
    if (! advertised.startsWithIgnoreCase ("https://"))
        advertised = settings.productUrl;

    if (latest.isNotEmpty() && isNewer (latest, LUMBRANT_VERSION_STRING))
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            version = latest;
            page = advertised;
        }
        // Raised only after both strings are stored and the lock is released; a banner that sees
        // true can read them at once.
        available.exchange (true);
    }
}
} // namespace LumbrantUpdate
