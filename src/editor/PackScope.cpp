#include "editor/PackPicker.h"
#include "editor/PluginEditor.h"

#include <algorithm>

// The pack scope: which registered packs generation draws from. The scope box
// shows it; PREVIOUS PACK and NEXT PACK step it pack by pack in name order; a
// click opens the pack picker, a right-click on a single scoped pack offers
// DELETE (which only unregisters the pack; no file is touched).

void QuorvelAudioProcessorEditor::refreshLibrary()
{
    const auto names = processorRef.getLibraryPackNames();
    std::vector<int> packs;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            packs.push_back (i);
    // Natural order ignoring case (Pack 2 before Pack 10); equal names keep their index order.
    std::stable_sort (packs.begin(), packs.end(),
                      [&names] (int a, int b) { return names[a].compareNatural (names[b], false) < 0; });
    packOrder = std::move (packs);

    updateScopeLabel();
    packScopeBox.setTooltip (juce::String (processorRef.getLibraryFileCount())
                             + " samples indexed. Click to choose one or several packs; arrows step through packs; "
                               "right-click a pack to DELETE it.");
}

void QuorvelAudioProcessorEditor::updateScopeLabel()
{
    const auto scope = processorRef.getLibraryScopeSet();
    const auto names = processorRef.getLibraryPackNames();
    juce::String text = "ALL LIBRARY PACKS";
    if (scope.size() == 1 && scope[0] >= 0 && scope[0] < names.size())
        text = names[scope[0]];
    else if (scope.size() >= 2)
        text = juce::String ((int) scope.size()) + " PACKS SELECTED";

    packScopeBox.clear (juce::dontSendNotification);
    packScopeBox.addItem (text, 1);
    packScopeBox.setSelectedId (1, juce::dontSendNotification);
}

void QuorvelAudioProcessorEditor::stepPackScope (int direction)
{
    const auto scope = processorRef.getLibraryScopeSet();
    if (scope.empty())
    {
        if (direction <= 0 || packOrder.empty())
            return;
        processorRef.setLibraryScope (packOrder.front());
    }
    else
    {
        int lo = -1, hi = -1;
        for (int position = 0; position < (int) packOrder.size(); ++position)
            if (std::find (scope.begin(), scope.end(), packOrder[(size_t) position]) != scope.end())
            {
                if (lo < 0)
                    lo = position;
                hi = position;
            }
        if (lo < 0)
            return;
        const int next = direction > 0 ? hi + 1 : lo - 1;
        if (next >= (int) packOrder.size())
            return;
        processorRef.setLibraryScope (next < 0 ? -1 : packOrder[(size_t) next]);
    }
    updateScopeLabel();
    refreshSampleNames();
}

void QuorvelAudioProcessorEditor::deleteLibraryPack (int pack)
{
    const auto names = processorRef.getLibraryPackNames();
    const auto name = pack >= 0 && pack < names.size() ? names[pack] : juce::String();
    processorRef.removeLibraryPack (pack);
    refreshLibrary();
    refreshSampleNames();
    statusLabel.setText ("PACK REMOVED: " + name + "  (" + juce::String (processorRef.getLibraryFileCount())
                             + " IN LIBRARY)",
                         juce::dontSendNotification);
    libraryChangeSeen = processorRef.libraryChangeCount.load();
}

void QuorvelAudioProcessorEditor::showScopeContextMenu()
{
    const auto scope = processorRef.getLibraryScopeSet();
    const auto names = processorRef.getLibraryPackNames();
    if (scope.size() != 1 || names[scope[0]].isEmpty())
    {
        showPackPicker();
        return;
    }

    const int pack = scope[0];
    juce::PopupMenu menu;
    menu.addSectionHeader (names[pack]);
    menu.addItem (1, "DELETE");
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&packScopeBox),
                        [safe, pack] (int result)
                        {
                            if (safe != nullptr && result == 1)
                                safe->deleteLibraryPack (pack);
                        });
}

void QuorvelAudioProcessorEditor::showPackPicker()
{
    packCallOut.reset();
    auto picker = std::make_unique<PackPicker> (processorRef.getLibraryPackNames(), packOrder,
                                                processorRef.getLibraryScopeSet());
    juce::Component::SafePointer<QuorvelAudioProcessorEditor> safe (this);
    picker->onChange = [safe] (const std::vector<int>& ticks)
    {
        if (safe == nullptr)
            return;
        safe->processorRef.setLibraryScopeSet (ticks);
        safe->updateScopeLabel();
        safe->refreshSampleNames();
    };
    picker->onDelete = [safe] (int pack)
    {
        if (safe != nullptr)
            safe->deleteLibraryPack (pack);
    };
    // Owned here rather than by the box, so the editor can close it at once when
    // it goes; a click outside only hides it (it is deleted at the next opening).
    packPicker = std::move (picker);
    packCallOut = std::make_unique<juce::CallOutBox> (*packPicker, packScopeBox.getScreenBounds(), nullptr);
    packCallOut->enterModalState (true, nullptr, false);
}
