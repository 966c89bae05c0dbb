/*
 * Opens an editor window on the processor, swaps its dialogs and notices for console answers, then
 * runs the asked actions in a fixed order: bounce, stems, clipboard. The replacement goes in
 * before the first action, so that a question or file chooser does not wait for a user. Bounce and
 * copy report through one flag that a later success cannot set back to true, while a window that
 * does not open or a stems folder that cannot be created ends the run at once.
 */
#include "EditorActions.h"

#include "common/EditorSnapshot.h"

#include <iostream>

namespace lumbrant::render
{
namespace
{
/** The desktop as the command line sees it. */
class ToolSeam : public EditorSeam
{
public:
    // Answers at once with an empty result, so no file dialog opens.
    void choose (const Chooser&, Chosen onResult) override { onResult ({}); }
    void ask (const juce::String& title, const juce::String&, const juce::String&, std::function<void (bool)> onAnswer) override
    {
        std::cout << "question: " << title << " (answered yes)" << std::endl;
        onAnswer (true);
    }
    void notify (int kind, const juce::String& title, const juce::String& body, const juce::String& detail) override
    {
        // Line breaks in the body become bars, so that a body of several lines prints on one.
        std::cout << (kind == 0 ? "notice: " : "warning: ") << title << " / " << body.replace ("\n", " | ")
                  << (detail.isNotEmpty() ? " (" + detail + ")" : juce::String()) << std::endl;
    }
    bool dragFiles (const juce::StringArray& urls) override
    {
        for (const auto& url : urls)
            std::cout << "drag: " << url << std::endl;
        return true;
    }
    void copyText (const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard (text); }
};
} // namespace

int runEditorActions (QuorvelAudioProcessor& processor, const Options& options)
{
    snapshot::EditorWindow window (processor);
    if (! window.isOpen())
    {
        std::cerr << "lumbrant-render: the editor window did not open on the X display" << std::endl;
        return 1;
    }
    auto& editor = window.editor();
    editor.useSeam (std::make_unique<ToolSeam>());
    bool ok = true;

    if (options.bounceLane != Options::noLane)
    {
        const auto paths = editor.exportActions->bounceLoopsToFiles (options.bounceLane);
        for (const auto& path : paths)
            std::cout << path << std::endl;
        // An empty path list counts as a failure, but the remaining actions still run.
        ok = ok && ! paths.isEmpty();
    }

    if (options.exportStems != juce::File())
    {
        if (! options.exportStems.createDirectory())
        {
            std::cerr << "lumbrant-render: cannot create " << options.exportStems.getFullPathName() << std::endl;
            return 1;
        }
        editor.exportActions->exportStems (options.exportStems);
        auto stems = options.exportStems.findChildFiles (juce::File::findFiles, false, "*.wav");
        stems.sort();
        for (const auto& file : stems)
            std::cout << "stem: " << file.getFullPathName() << std::endl;
    }

    if (options.copyLane != Options::noLane)
    {
        const bool copied = editor.exportActions->copyAudioToClipboard (options.copyLane);
        juce::StringArray lines;
        // The paths are read back from the clipboard, one a line; after a failed copy the list
        // stays empty and the count printed is 0.
        if (copied)
            lines.addLines (juce::SystemClipboard::getTextFromClipboard());
        std::cout << "clipboard: " << lines.size() << " paths" << std::endl;
        ok = ok && copied;
        // The X clipboard is served by this process's message loop while it runs.
        if (options.lingerSeconds > 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (options.lingerSeconds * 1000.0));
    }

    if (! ok)
        std::cerr << "lumbrant-render: nothing was written (no audible lane)" << std::endl;
    // One failure is enough: an empty bounce followed by a good copy still exits with 1.
    return ok ? 0 : 1;
}
} // namespace lumbrant::render
