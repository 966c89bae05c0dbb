#include "EditorCost.h"

#include "common/EditorSnapshot.h"
#include "common/HostLoop.h"
#include "processor/PluginProcessor.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace lumbrant::render
{
namespace
{
constexpr int settleMs = 1000; // after the window opened and took its size, before the measurement

/** Ticks a second from the module's last "EDITOR CLOSED  ticks N in S s" line
    written after byte `from` of its log (from the start when the log was
    rotated meanwhile); -1 when there is none. */
double loggedTicksPerSecond (juce::int64 from)
{
    const auto log = QuorvelAudioProcessor::logFile();
    juce::FileInputStream in (log);
    if (! in.openedOk())
        return -1.0;
    if (log.getSize() >= from)
        in.setPosition (from);
    juce::StringArray lines;
    lines.addLines (in.readEntireStreamAsString());
    for (int i = lines.size(); --i >= 0;)
    {
        const int at = lines[i].indexOf ("EDITOR CLOSED  ticks ");
        if (at < 0)
            continue;
        juce::StringArray words;
        words.addTokens (lines[i].substring (at), " ", "");
        words.removeEmptyStrings();
        // EDITOR CLOSED ticks N in S s
        const double ticks = words[3].getDoubleValue(), seconds = words[5].getDoubleValue();
        return words.size() >= 7 && words[4] == "in" && seconds > 0.0 ? ticks / seconds : -1.0;
    }
    return -1.0;
}

int fail (const juce::String& message)
{
    std::cerr << "lumbrant-render: " << message << std::endl;
    return 1;
}
} // namespace

int measureEditor (juce::AudioPluginInstance& plugin, HostTransport& transport, const Options& options)
{
    const auto logStart = QuorvelAudioProcessor::logFile().getSize();
    RealTimeAudio audio (plugin, transport, options.sampleRate, options.blockSize);
    if (! waitUntilQuiet (audio))
        std::cerr << "lumbrant-render: the plug-in was still busy after a minute; measuring anyway" << std::endl;

    CpuSample start, end;
    double held = 0.0; // seconds the loop ran past the measurement
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());
        if (window == nullptr)
            return fail ("the module has no window to open");
        if (! lumbrant::snapshot::showOnDesktop (*window))
            return fail ("the module's window did not open on the X display");
        // A host on a high-density screen tells the module its scale through the
        // view's content scale; the module then draws in that many device pixels
        // per logical pixel.
        if (options.editorScale != 1.0)
            window->setScaleFactor ((float) options.editorScale);
        // A host resize: the module's view answers with the size it takes.
        window->setSize (options.editorWidth, options.editorHeight);
        std::cout << "editor window: " << window->getWidth() << "x" << window->getHeight() << std::endl;

        runHostLoop (settleMs);
        start = CpuSample::now (audio);
        // The end is sampled on a thread of its own when it is due. While each of
        // the window's paints takes longer than a frame, the module's timers keep
        // its message queue full and the host's loop does not get the thread
        // back (a host's interface freezes so); the measurement still covers
        // the asked time, and the loop returns when the queue runs dry.
        const auto measureMs = (int) std::lround (options.editorSeconds * 1000.0);
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (measureMs);
        std::thread sampler ([&end, &audio, due]
        {
            std::this_thread::sleep_until (due);
            end = CpuSample::now (audio);
        });
        runHostLoop (measureMs);
        sampler.join();
        held = std::chrono::duration<double> (std::chrono::steady_clock::now() - due).count();
    } // the window closes here and the module logs its ticks

    std::cout << "editor cpu: " << juce::String (outsideAudioPercent (start, end), 1) << " % of one core" << std::endl;
    std::cout << "audio cpu: " << juce::String (audioPercent (start, end), 1) << " % of one core" << std::endl;
    if (held >= 0.5)
        std::cout << "editor held the loop: " << juce::String (held, 1) << " s past the measurement" << std::endl;
    const double ticks = loggedTicksPerSecond (logStart);
    if (ticks >= 0.0)
        std::cout << "editor ticks: " << juce::String (ticks, 1) << " per second" << std::endl;
    else
        std::cout << "editor ticks: unknown (the module logged no EDITOR CLOSED line)" << std::endl;
    return 0;
}
} // namespace lumbrant::render
