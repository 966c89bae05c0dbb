#pragma once

// The update check: a few seconds after the first editor of the process opens,
// one background thread asks the update server for its version document
// ({"version": "0.9.23", "url": "https://..."}) and remembers whether a newer
// version than the running one exists. Every open editor's banner shows it.
//
// Nothing leaves the machine unless the build names an update server
// (LUMBRANT_UPDATE_URL, empty by default): without one no checker and no
// thread exist. The fetch and the first wait can be replaced (tests).
//
// Threads: the checker's own thread runs `run`; everything else is called on
// the message thread. The version and page strings are guarded by `lock`;
// `available` and `dismissed` are atomics. Stopping never waits on a timeout:
// the thread is told to exit, the fetch is cancelled and the wait woken, then
// it is joined.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace LumbrantUpdate
{
/** True when the dotted version a is newer than b (parts by their leading digits,
    missing parts 0; equal is not newer). */
bool isNewer (const juce::String& a, const juce::String& b);

/** An address the desktop may open: https with a host, at most 2048 printable
    ASCII characters, and no blank, quote, backtick, $, \, < or >. */
bool isSafePage (const juce::String& url);

/** The page DOWNLOAD opens: the advertised one when safe, else the product page
    when safe, else nothing. */
juce::String pageToOpen (const juce::String& advertised, const juce::String& productPage);

/** Fetches the version document. `get` returns false for no answer (no
    connection, a status other than 200, more than 64 KB, or asked to stop);
    `cancel` may come from another thread and ends a `get` in progress. */
class Fetch
{
public:
    static constexpr int maxBytes = 64 * 1024;
    virtual ~Fetch() = default;
    virtual bool get (const juce::URL& url, juce::String& body, const std::function<bool()>& shouldStop) = 0;
    virtual void cancel() = 0;
};

/** The fetch over the network (5 s connection timeout, read in chunks). libcurl
    is opened by the first fetch, not linked; without it there is no answer. */
std::unique_ptr<Fetch> makeWebFetch();

/** What a checker is made with: the build's settings unless a test changed them. */
struct Config
{
    juce::String updateUrl;   // the server's folder; empty: no check at all
    juce::String productUrl;  // the maker's page, opened when the advertised one is not safe
    int waitMs = 4000;        // before the request
    std::function<std::unique_ptr<Fetch>()> makeFetch = makeWebFetch;
};
Config& config();

class Checker : private juce::Thread
{
public:
    explicit Checker (const Config& config);
    ~Checker() override;

    /** The shared checker of the process, made (and its thread started) when
        none lives; null when no update server is configured. */
    static std::shared_ptr<Checker> acquire();

    /** Tells the thread to exit, cancels the fetch, wakes the wait and joins. */
    void stop();

    bool hasThread() const { return isThreadRunning(); }
    juce::String latestVersion() const;
    juce::String downloadPage() const;
    const juce::String& productPage() const noexcept { return settings.productUrl; }

    std::atomic<bool> available { false };
    std::atomic<bool> dismissed { false };

private:
    void run() override;

    const Config settings;
    std::unique_ptr<Fetch> fetch;
    mutable std::mutex lock;
    juce::String version, page; // guarded by lock
};
} // namespace LumbrantUpdate
