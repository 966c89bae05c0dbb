#pragma once

// The update banner: a child of the editor covering the whole window, hidden
// until the shared update check (UpdateCheck.h) found a newer version. Then it
// dims the window and shows a red card with DOWNLOAD and LATER. DOWNLOAD opens
// the advertised page (or the product page) through the desktop opener; LATER
// or a click outside the card hides it for the rest of the check's life, in
// every open editor. Without an update server it has no checker and never
// shows.
//
// Threads: message thread only.

#include "editor/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LumbrantUpdate
{
/** The card and its buttons in a banner of w x h pixels. */
struct BannerGeometry
{
    juce::Rectangle<int> card, download, later;
    float f = 1.0f; // card height / 100

    static BannerGeometry of (int w, int h);
};

class Banner : public juce::Component, public juce::Timer
{
public:
    Banner();
    ~Banner() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    const std::shared_ptr<Checker>& getChecker() const noexcept { return checker; }

private:
    void hover (juce::Point<int> position);
    void dismiss();

    std::shared_ptr<Checker> checker;
    juce::String versionText;
    bool downloadHover = false, laterHover = false;
};
} // namespace LumbrantUpdate
