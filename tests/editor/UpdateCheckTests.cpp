// The update check and banner with an injected fetch (or a server on
// 127.0.0.1): version comparison, the pages that may be opened, the card's
// geometry, what DOWNLOAD opens, answers that show nothing, and how the
// thread stops.

#include "editor/UpdateBanner.h"

#include "support/FakeXdgOpen.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace lumbrant::test;
using namespace LumbrantUpdate;

namespace
{
/** Sets the process's update settings for its lifetime. */
struct ScopedConfig
{
    // The member initializer runs before the constructor's body, so this copy holds the settings
    // as they stood before the replacement. Scopes must therefore end in reverse order of their
    // making, as locals do.
    Config saved = config();
    explicit ScopedConfig (const Config& replacement) { config() = replacement; }
    ~ScopedConfig() { config() = saved; }
};

/** Answers with a fixed body; or, when `block` is set, waits in get() until cancelled. */
struct FakeFetch : Fetch
{
    // Kept apart from the fetch because the checker owns and destroys the fetch, while a test
    // still reads the counters and flags after the checker is gone.
    struct Shared
    {
        juce::String body;
        bool block = false;
        std::atomic<int> calls { 0 };
        std::atomic<bool> cancelled { false };
        // `entered` tells the test that get() has begun; `released` is what a blocked get() waits
        // for.
        juce::WaitableEvent entered, released;
    };
    explicit FakeFetch (std::shared_ptr<Shared> s) : shared (std::move (s)) {}
    bool get (const juce::URL&, juce::String& body, const std::function<bool()>&) override
    {
        ++shared->calls;
        shared->entered.signal();
        if (shared->block)
        {
            // There is no timeout: only cancel() ends this wait, so a checker that closed without
            // cancelling would hang the test rather than pass it.
            shared->released.wait (-1);
            return false;
        }
        body = shared->body;
        return true;
    }
    void cancel() override
    {
        shared->cancelled = true;
        // The event stays signalled until a wait takes it, so a cancel that arrives just before
        // get() starts waiting is not lost.
        shared->released.signal();
    }
    std::shared_ptr<Shared> shared;
};

Config fakeConfig (const std::shared_ptr<FakeFetch::Shared>& shared, int waitMs = 0)
{
    Config c;
    c.updateUrl = "https://updates.test/lumbrant/";
    c.productUrl = "https://product.test/lumbrant";
    c.waitMs = waitMs;
    // The lambda holds the shared state by value, so every copy of the settings keeps it alive.
    c.makeFetch = [shared] { return std::make_unique<FakeFetch> (shared); };
    return c;
}

void waitForTheCheck (const Checker& checker)
{
    // Gives up after 5000 sleeps of 1 ms, at least five seconds, and returns without a word; the
    // caller's own expectation then fails instead of the run hanging.
    for (int i = 0; i < 5000 && checker.hasThread(); ++i)
        juce::Thread::sleep (1);
}

/** A one-request HTTP server on 127.0.0.1 answering 200 with `body`. */
class OneShotServer
{
public:
    explicit OneShotServer (juce::String body) : text (std::move (body))
    {
        // By default a write to a closed connection would end the whole test process. The setting
        // is process-wide and is not put back.
        std::signal (SIGPIPE, SIG_IGN); // the client hangs up in the middle of a long answer
        // Tries 47000 to 47099 in turn. The loop ends before the increment once a port binds, so
        // `port` is the bound one that url() reports.
        for (port = 47000; port < 47100 && ! socket.createListener (port, "127.0.0.1"); ++port) {}
        // Started only after the listener is bound, so a client may connect before the thread
        // reaches its wait.
        thread = std::thread ([this]
        {
            std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
            if (client == nullptr)
                return;
            char request[4096];
            // With false the read returns as soon as some bytes have come; waiting for all 4096
            // would stall on a short request. What was asked is ignored.
            client->read (request, (int) sizeof (request), false);
            // The length counts UTF-8 bytes, the same measure the write below uses, not
            // characters.
            const juce::String head = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                    + juce::String (text.getNumBytesAsUTF8()) + "\r\n\r\n";
            client->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            client->write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        });
    }
    ~OneShotServer()
    {
        // Closing comes first because it ends a wait for a client that never connected; joining
        // first could block forever.
        socket.close();
        thread.join();
    }
    juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

private:
    juce::String text;
    juce::StreamingSocket socket;
    int port = 0;
    std::thread thread;
};
} // namespace

TEST (UpdateCheck, VersionsCompareByTheirNumberParts)
{
    struct Case
    {
        const char* version;
        bool newer;
    };
    const Case cases[] = { { "0.9.22", false }, { "0.9.23", true },   { "0.10", true },    { "1", true },
                           { "0.9", false },    { "0.9.21", false },  { "0.9.22.1", true }, { "0.9.22.0", false },
                           { "0.9.22b", false }, { " 0.9.23 ", true }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (isNewer (c.version, "0.9.22"), c.newer) << c.version;
}

TEST (UpdateCheck, OnlySafeHttpsPagesAreOpenedElseTheProductPage)
{
    const juce::String product = "https://product.test/lumbrant";
    struct Case
    {
        juce::String advertised;
        juce::String opened;
    };
    // The scheme matches in either case and the address is returned as spelled. Quotes, spaces,
    // backticks and "$(" send the choice to the product page, as do a missing host and the last
    // entry's 2121 characters.
    const Case cases[] = {
        { "https://example.test/get?a=1", "https://example.test/get?a=1" },
        { "HTTPS://example.test/x", "HTTPS://example.test/x" },
        { "HTTP://example.test/x", product },
        { "javascript:alert(1)", product },
        { "https://example.test/a\"b", product },
        { "https://example.test/$(reboot)", product },
        { "https://example.test/a b", product },
        { "https://example.test/`x`", product },
        { "https://", product },
        { "https://example.test/" + juce::String::repeatedString ("a", 2100), product },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pageToOpen (c.advertised, product), c.opened) << c.advertised;
    // The product page must pass the same test: when both are refused the result is empty.
    EXPECT_EQ (pageToOpen ("http://x.test", "https://bad.test/$("), juce::String());
}

TEST (UpdateCheck, TheCardAndItsButtonsAtTheDesignSize)
{
    // The card is centred: (1752 - 736) / 2 = 508 across, and (898 - 265) / 2 = 316.5, rounded to
    // 317, down.
    const auto g = BannerGeometry::of (1752, 898);
    EXPECT_EQ (g.card, juce::Rectangle<int> (508, 317, 736, 265));
    EXPECT_EQ (g.download.getCentre(), juce::Point<int> (722, 508));
    EXPECT_EQ (g.later.getCentre(), juce::Point<int> (1083, 508));
}

TEST (UpdateCheck, ANewerVersionShowsTheBannerAndDownloadOpensExactlyTheUrl)
{
    SharedLookHolder look;
    FakeXdgOpen xdg;
    auto shared = std::make_shared<FakeFetch::Shared>();
    // The spaces inside the quotes are deliberate: the opened address below must come without
    // them, and with its "&" intact.
    shared->body = R"({"version": "0.9.23", "url": " https://example.test/get?a=1&b=2 "})";
    // Must precede the banners, which already have their checker once constructed.
    const ScopedConfig scoped (fakeConfig (shared));
    juce::Component holder;
    Banner banner, other;
    ASSERT_NE (banner.getChecker(), nullptr);
    EXPECT_EQ (banner.getChecker(), other.getChecker()) << "one check per process";
    // Adds the banner without showing it, so its later visibility can only come from the timer
    // callback.
    holder.addChildComponent (banner);
    banner.setBounds (0, 0, 1752, 898);
    TestWindow window (holder, 1752, 898);
    ASSERT_TRUE (window.isReady());

    waitForTheCheck (*banner.getChecker());
    // Called by hand once the thread has ended, so the result does not depend on when the message
    // loop would fire the timer.
    banner.timerCallback();
    ASSERT_TRUE (banner.isVisible());
    other.timerCallback();
    ASSERT_TRUE (other.isVisible());
    const auto image = render (banner);
    EXPECT_TRUE (pixelNear (image, 540, 560, juce::Colour (0xffe0241f), 8));

    window.click ({ 722.0f, 508.0f });
    EXPECT_FALSE (banner.isVisible());
    EXPECT_TRUE (banner.getChecker()->dismissed.load());
    ASSERT_TRUE (FakeXdgOpen::waitForExits());
    const auto calls = xdg.calls();
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], juce::StringArray { "https://example.test/get?a=1&b=2" });
    // The dismissed flag lives in the shared checker; the other banner acts on it at its next
    // callback.
    other.timerCallback();
    EXPECT_FALSE (other.isVisible()) << "dismissed in every editor";
}

TEST (UpdateCheck, AnswersThatAreNotNewerOrTooLongShowNothing)
{
    // An equal version, a missing version and a body that does not parse.
    for (const char* body : { R"({"version": "0.9.22"})", R"({"url": "https://x.test"})", "not json" })
    {
        auto shared = std::make_shared<FakeFetch::Shared>();
        shared->body = body;
        // Declared before the banner, so the banner is destroyed before the old settings return.
        const ScopedConfig scoped (fakeConfig (shared));
        Banner banner;
        waitForTheCheck (*banner.getChecker());
        banner.timerCallback();
        EXPECT_FALSE (banner.isVisible()) << body;
    }

    // Over the network: a 100 KB answer is no answer; a short one is read.
    const juce::String version = R"({"version": "0.9.23", "url": "https://x.test/)";
    for (const bool large : { true, false })
    {
        // The closing quote and brace are added here, so both answers are complete JSON naming a
        // newer version and differ only by 102400 characters of padding.
        OneShotServer server (version + (large ? juce::String::repeatedString ("a", 100 * 1024) : juce::String()) + "\"}");
        Config c;
        // makeFetch keeps its default, so this request goes through a real socket.
        c.updateUrl = server.url();
        c.waitMs = 0;
        const ScopedConfig scoped (c);
        Checker checker (c);
        waitForTheCheck (checker);
        EXPECT_EQ (checker.available.load(), ! large);
    }
}

TEST (UpdateCheck, ClosingDuringTheWaitFetchesNothingAndDuringAFetchJoinsTheThread)
{
    auto waiting = std::make_shared<FakeFetch::Shared>();
    {
        // The wait is ten minutes and the block ends at once, so the test finishes promptly only
        // if destruction interrupts the wait.
        Checker checker (fakeConfig (waiting, 600000));
        ASSERT_TRUE (checker.hasThread());
    }
    EXPECT_EQ (waiting->calls.load(), 0);

    auto blocked = std::make_shared<FakeFetch::Shared>();
    blocked->block = true;
    {
        Checker checker (fakeConfig (blocked, 0));
        // Makes sure the fetch is already inside get(); otherwise the checker could close before
        // fetching and the cancel path would go untested.
        ASSERT_TRUE (blocked->entered.wait (5000));
    }
    EXPECT_TRUE (blocked->cancelled.load());
    EXPECT_EQ (blocked->calls.load(), 1);
}

TEST (UpdateCheck, WithoutAnUpdateAddressNoCheckerAndNoThreadExist)
{
    Config none;
    const ScopedConfig scoped (none);
    EXPECT_EQ (Checker::acquire(), nullptr);
    Banner banner;
    EXPECT_EQ (banner.getChecker(), nullptr);
    // With no checker there is nothing to poll.
    EXPECT_FALSE (banner.isTimerRunning());
}
