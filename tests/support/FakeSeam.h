#pragma once

// A seam for the editor's export and file dialogs that shows nothing: it keeps
// every chooser, question, notice, drag and clipboard text, so a test reads
// what would have been shown and answers the dialogs itself. Its clock stands
// at 2024-05-01 12:00:00 local time.
//
// Threads: the test's main thread.

#include "editor/EditorSeam.h"

#include <vector>

namespace lumbrant::test
{
class FakeSeam : public EditorSeam
{
public:
    struct Opened
    {
        Chooser chooser;
        Chosen onResult;
    };
    struct Question
    {
        juce::String title, body, yes;
        std::function<void (bool)> onAnswer;
    };
    struct Notice
    {
        int kind = -1;
        juce::String title, body, detail;
    };

    void choose (const Chooser& chooser, Chosen onResult) override { choosers.push_back ({ chooser, std::move (onResult) }); }
    void ask (const juce::String& title, const juce::String& body, const juce::String& yes,
              std::function<void (bool)> onAnswer) override
    {
        questions.push_back ({ title, body, yes, std::move (onAnswer) });
    }
    void notify (int kind, const juce::String& title, const juce::String& body, const juce::String& detail) override
    {
        notices.push_back ({ kind, title, body, detail });
    }
    bool dragFiles (const juce::StringArray& urls) override
    {
        drags.push_back (urls);
        return true;
    }
    void copyText (const juce::String& text) override { copies.add (text); }
    juce::Time now() override { return juce::Time (2024, 4, 1, 12, 0, 0, 0, true); }

    /** Answers the last chooser with these files (none: cancelled). */
    void answerChooser (const juce::Array<juce::File>& files)
    {
        auto last = std::move (choosers.back().onResult);
        last (files);
    }
    /** Answers the last question. */
    void answerQuestion (bool yes)
    {
        auto last = std::move (questions.back().onAnswer);
        last (yes);
    }

    std::vector<Opened> choosers;
    std::vector<Question> questions;
    std::vector<Notice> notices;
    std::vector<juce::StringArray> drags;
    juce::StringArray copies;
};
} // namespace lumbrant::test
