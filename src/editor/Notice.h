#pragma once

// LumbrantNotice: the editor's one in-window message. A card centred over the
// dimmed window with a kind badge, an upper-case title, an optional detail line,
// the body text, an OK button and, when asked for, an OPEN LOG button. The
// editor owns one, always on top and covering the whole window, and leaves it
// hidden until show() reports a result or a failure. While it shows it has the
// keyboard focus: any key closes it (and is consumed), as does OK or a press on
// the dimmed area around the card.
//
// Text that does not fit the card (which grows to the window's height less
// 20 px) is clipped to the card above the buttons.
//
// Threads: message thread only; callers elsewhere post to it first.

#include <juce_gui_basics/juce_gui_basics.h>

class LumbrantNotice : public juce::Component
{
public:
    using Kind = int;
    static constexpr Kind information = 0;
    static constexpr Kind warning = 1;

    /** A text button with its own fill, outline and text colours. */
    class Btn : public juce::TextButton
    {
    public:
        Btn (const juce::String& caption, juce::Colour fill, juce::Colour outline, juce::Colour text);
        void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

    private:
        juce::Colour fillColour, outlineColour, textColour;
    };

    LumbrantNotice();
    ~LumbrantNotice() override;

    /** Shows the card with this content (the title upper-cased), OPEN LOG only
        when asked, brings it to the front and takes the keyboard focus. Showing
        again while it shows replaces the content. */
    void show (Kind kind, const juce::String& title, const juce::String& body, const juce::String& detail = {},
               bool showOpenLog = false);

    /** Hides the card (its content stays until the next show). */
    void dismiss();

    /** The log file the processor writes. */
    static juce::File logFile();

    /** OPEN LOG: opens the data folder holding the log in the file manager,
        through the desktop opener. Nothing starts when the folder is missing. */
    static void openLogFolder();

    // Layout results, for painting and tests.
    juce::Rectangle<int> cardBounds() const noexcept { return card; }
    float scale() const noexcept { return k; }
    Btn& okButton() noexcept { return ok; }
    Btn& openLogButton() noexcept { return openLog; }
    Kind kind() const noexcept { return noticeKind; }
    const juce::String& title() const noexcept { return noticeTitle; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::TextLayout bodyLayout (float width) const;
    juce::TextLayout headLayout (const juce::String& text, float height, juce::Colour colour, bool bold,
                                 float width) const;

    Btn ok, openLog;
    Kind noticeKind = information;
    juce::String noticeTitle, body, detail;
    juce::TextLayout titleText, detailText, bodyText; // laid out by resized() for painting
    juce::Rectangle<int> card;
    int textWidth = 300;
    float k = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumbrantNotice)
};
