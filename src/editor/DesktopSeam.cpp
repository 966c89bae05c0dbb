/*
 * Shows file dialogs and questions without blocking and passes their results to the caller's
 * callbacks. Those callbacks hold a weak reference to alive, which the destructor drops to silence
 * them.
 */
#include "editor/DesktopSeam.h"

// All three arguments are kept as references and must outlive the seam; the destructor still
// resets the chooser through its reference.
DesktopSeam::DesktopSeam (juce::Component& o, LumbrantNotice& n, std::unique_ptr<juce::FileChooser>& c)
    : owner (o), notice (n), chooser (c)
{
}

// alive goes first, so a callback set off by closing either window already finds it expired.
DesktopSeam::~DesktopSeam()
{
    alive.reset();
    question.reset();
    chooser.reset();
}

void DesktopSeam::choose (const Chooser& c, Chosen onResult)
{
    using Browser = juce::FileBrowserComponent;
    const int flags = (c.save ? Browser::saveMode : Browser::openMode)
                    | (c.folders ? Browser::canSelectDirectories : Browser::canSelectFiles)
                    | (c.multiple ? Browser::canSelectMultipleItems : 0);
    // Closes an earlier dialog before the next one is created.
    chooser.reset();
    chooser = std::make_unique<juce::FileChooser> (c.title, c.start, c.pattern, false);
    chooser->launchAsync (flags, [weak = std::weak_ptr<bool> (alive), onResult] (const juce::FileChooser& fc)
                          {
                              if (! weak.expired())
                                  onResult (fc.getResults());
                          });
}

void DesktopSeam::ask (const juce::String& title, const juce::String& body, const juce::String& yes,
                       std::function<void (bool)> onAnswer)
{
    question = std::make_unique<juce::AlertWindow> (title, body, juce::MessageBoxIconType::QuestionIcon, &owner);
    question->addButton (yes, 1, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* shown = question.get();
    // The final false keeps JUCE from deleting the window when it is dismissed, because question
    // owns it.
    question->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [this, weak = std::weak_ptr<bool> (alive), shown, onAnswer] (int result)
                                   {
                                       if (weak.expired())
                                           return;
                                       // A later ask() may have replaced the window before this
                                       // answer arrives; the comparison keeps an old answer from
                                       // closing the newer question.
                                       if (question.get() == shown)
                                           question.reset();
                                       // Only the yes button returns 1; Cancel and Escape give
                                       // false.
                                       onAnswer (result == 1);
                                   }),
                               false);
}

void DesktopSeam::notify (int kind, const juce::String& title, const juce::String& body, const juce::String& detail)
{
    notice.show (kind, title, body, detail, false);
}

bool DesktopSeam::dragFiles (const juce::StringArray& urls)
{
    if (! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return false;
    // The false tells the drop target that it may copy the files but not move them.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (urls, false, &owner);
}

void DesktopSeam::copyText (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}
