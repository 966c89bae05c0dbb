/*
 * Keeps a set of ticked pack indices and a filtered list of the packs on show, and redraws the
 * list and summary from them. Typing in the search box refills the shown rows but leaves the ticks
 * alone. Clicks and both buttons change the ticks, then go through notify(), which refreshes the
 * display before handing the new ticks to onChange. Rows are positions in the filtered list, so
 * each row is turned into a pack index before use.
 */
#include "editor/PackPicker.h"

#include "editor/widgets/CaptionFit.h"

PackPicker::PackPicker (const juce::StringArray& n, std::vector<int> o, const std::vector<int>& t)
    : names (n), order (std::move (o)), ticked (t.begin(), t.end())
{
    addAndMakeVisible (search);
    search.setTextToShowWhenEmpty ("search packs...", juce::Colours::grey);
    search.onTextChange = [this] { rebuild(); };

    addAndMakeVisible (list);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (allPacksButton);
    allPacksButton.onClick = [this]
    {
        ticked.clear();
        notify();
    };
    addAndMakeVisible (tickShownButton);
    tickShownButton.onClick = [this]
    {
        // Adds to the ticks already set, including those the search hides: {2} with 5 and 7 shown
        // becomes {2, 5, 7}.
        ticked.insert (shown.begin(), shown.end());
        notify();
    };

    addAndMakeVisible (summary);
    summary.setJustificationType (juce::Justification::centredLeft);

    setSize (360, 440);
    rebuild();
}

PackPicker::~PackPicker()
{
    // The list's model is this object, and the shown rows are destroyed before the list, so it is
    // detached while they still exist.
    list.setModel (nullptr);
}

void PackPicker::rebuild()
{
    const auto query = search.getText().trim();
    shown.clear();
    for (const int pack : order)
    {
        const auto name = names[pack];
        // An empty name marks an unregistered pack, which stays hidden even when the query is
        // blank.
        if (name.isNotEmpty() && (query.isEmpty() || name.containsIgnoreCase (query)))
            shown.push_back (pack);
    }
    list.updateContent();
    list.repaint();
    updateSummary();
}

void PackPicker::notify()
{
    list.repaint();
    updateSummary();
    if (onChange)
        onChange (tickedPacks());
}

void PackPicker::updateSummary()
{
    // Counts ticks on packs the search hides too.
    const auto n = (int) ticked.size();
    summary.setText (n >= 1 ? juce::String (n) + " pack(s) ticked" : juce::String ("Whole library (nothing ticked)"),
                     juce::dontSendNotification);
}

void PackPicker::resized()
{
    auto area = getLocalBounds().reduced (8);
    search.setBounds (area.removeFromTop (juce::jmin (26, area.getHeight())));
    area.removeFromTop (juce::jmin (6, area.getHeight()));
    auto buttons = area.removeFromBottom (juce::jmin (28, area.getHeight()));
    allPacksButton.setBounds (buttons.removeFromLeft (juce::jmin (110, buttons.getWidth())));
    buttons.removeFromLeft (juce::jmin (6, buttons.getWidth()));
    tickShownButton.setBounds (buttons.removeFromLeft (juce::jmin (110, buttons.getWidth())));
    area.removeFromBottom (juce::jmin (4, area.getHeight()));
    summary.setBounds (area.removeFromBottom (juce::jmin (20, area.getHeight())));
    // The list gets what is left: at 440 high, 340 pixels, or 14 full rows of 24.
    list.setBounds (area);
}

void PackPicker::paint (juce::Graphics&) {}

int PackPicker::getNumRows()
{
    return (int) shown.size();
}

void PackPicker::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) shown.size())
        return;
    const int pack = shown[(size_t) row];
    if (selected)
        g.fillAll (juce::Colours::white.withAlpha (0.08f));

    const float h = (float) height;
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.drawRect (juce::Rectangle<float> (6.0f, h / 2.0f - 7.0f, 14.0f, 14.0f), 1.5f);
    if (ticked.count (pack) > 0)
    {
        g.setColour (juce::Colour (0xfff0b44a));
        g.fillRect (juce::Rectangle<float> (9.0f, h / 2.0f - 4.0f, 8.0f, 8.0f));
    }

    g.setColour (juce::Colours::white);
    QuorvelCaption::draw (g, names[pack], juce::Rectangle<int> (28, 0, width - 34, height), juce::Font (13.5f),
                          juce::Justification::centredLeft);
}

void PackPicker::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    clickRow (row, event);
}

void PackPicker::clickRow (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= (int) shown.size())
        return;
    const int pack = shown[(size_t) row];

    if (event.mods.isPopupMenu() || event.mods.isCtrlDown())
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (names[pack]);
        menu.addItem (1, "DELETE");
        // The menu answers later, when the picker may be gone. The pack index is captured, not the
        // row, since a new search can renumber rows.
        juce::Component::SafePointer<PackPicker> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safe, pack] (int result)
                            {
                                if (safe != nullptr)
                                    safe->deleteMenuResult (pack, result);
                            });
        return;
    }

    if (ticked.count (pack) > 0)
        ticked.erase (pack);
    else
        ticked.insert (pack);
    notify();
}

void PackPicker::deleteMenuResult (int pack, int result)
{
    // A menu dismissed without a choice gives 0 and ends here.
    if (result != 1 || pack < 0 || pack >= names.size())
        return;
    // The deletion also took the pack out of the processor's scope: no onChange.
    if (onDelete)
        onDelete (pack);
    // The name is blanked rather than removed, so the indices of later packs still match;
    // rebuild() then drops the row.
    names.set (pack, {});
    ticked.erase (pack);
    list.deselectAllRows();
    rebuild();
}
