#pragma once

// The pack picker: a searchable list of the registered packs with tick boxes,
// shown in a call-out box under the pack scope box. Every tick takes effect at
// once through onChange (no OK button); ticking nothing means the whole
// library. A right-click (or Ctrl-click) on a pack offers DELETE, which only
// unregisters the pack: its folder and files are never touched.
//
// It works on its own copies of the names and the order and does not follow
// library changes made while it is open.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class PackPicker : public juce::Component, private juce::ListBoxModel
{
public:
    PackPicker (const juce::StringArray& names, std::vector<int> order, const std::vector<int>& ticked);
    ~PackPicker() override;

    /** The ticked packs in ascending order, after every change of the ticks. */
    std::function<void (const std::vector<int>&)> onChange;
    /** DELETE chosen for a pack. */
    std::function<void (int)> onDelete;

    void rebuild();
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The DELETE menu's answer for a pack (1 = DELETE). */
    void deleteMenuResult (int pack, int result);
    /** A click on a shown row, as the list reports it. */
    void clickRow (int row, const juce::MouseEvent& event);

    const std::vector<int>& shownPacks() const noexcept { return shown; }
    std::vector<int> tickedPacks() const { return std::vector<int> (ticked.begin(), ticked.end()); }

    juce::TextEditor search;
    juce::ListBox list { "packs", this };
    juce::TextButton allPacksButton { "ALL PACKS" }, tickShownButton { "TICK SHOWN" };
    juce::Label summary;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void notify();
    void updateSummary();

    juce::StringArray names;
    std::vector<int> order;
    std::set<int> ticked;
    std::vector<int> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackPicker)
};
