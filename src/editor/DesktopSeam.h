#pragma once

// The editor's seam to the desktop: JUCE's own file dialogs (the platform's
// helper dialogs change the host's working directory and split folder lists
// at ":"), the replace question as an alert window, the window's notice card,
// an external drag of files from the editor, and the system clipboard. It owns
// the one open chooser and the one open question and closes both when it is
// destroyed; their answers after that do nothing.
//
// Threads: message thread only.

#include "editor/EditorSeam.h"
#include "editor/Notice.h"

#include <memory>

class DesktopSeam : public EditorSeam
{
public:
    DesktopSeam (juce::Component& owner, LumbrantNotice& notice, std::unique_ptr<juce::FileChooser>& chooser);
    ~DesktopSeam() override;

    void choose (const Chooser& chooser, Chosen onResult) override;
    void ask (const juce::String& title, const juce::String& body, const juce::String& yes,
              std::function<void (bool)> onAnswer) override;
    void notify (int kind, const juce::String& title, const juce::String& body, const juce::String& detail) override;
    /** Starts only while a mouse button is still down: the render before it may
        have outlasted the gesture. */
    bool dragFiles (const juce::StringArray& urls) override;
    void copyText (const juce::String& text) override;

    /** The open question, for tests; null when none is open. */
    juce::AlertWindow* openQuestion() const noexcept { return question.get(); }

private:
    juce::Component& owner;
    LumbrantNotice& notice;
    std::unique_ptr<juce::FileChooser>& chooser;
    std::unique_ptr<juce::AlertWindow> question;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
