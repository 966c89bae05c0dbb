// The pack scope in the window: the name order, the scope box's text, stepping
// pack by pack, the pack picker's search, ticks and DELETE, and that deleting
// a pack never touches its folder.

#include "editor/PackPicker.h"

#include "support/EditorRig.h"

#include <gtest/gtest.h>

using namespace lumbrant::test;

namespace
{
struct PackRig
{
    ScopedTempHome home;
    EditorRig rig;
    juce::File root = freshFolder ("packs");

    /** Registers empty pack folders with these names, in this order, and tells
        the window as ADD PACKS does. */
    void addPacks (std::initializer_list<const char*> names)
    {
        int n = 0;
        for (const char* name : names)
        {
            const auto folder = root.getChildFile (juce::String (n++)).getChildFile (name);
            folder.createDirectory();
            rig.processor.addLibraryFolder (folder);
        }
        rig.editor().packsAdded(); // what ADD PACKS does once the folders are registered
    }

    QuorvelAudioProcessorEditor& editor() { return rig.editor(); }
    juce::String boxText() { return editor().packScopeBox.getText(); }
    void next() { editor().nextPackButton.onClick(); }
    void previous() { editor().prevPackButton.onClick(); }
    PackPicker* openPicker()
    {
        editor().packScopeBox.onClick();
        return editor().packCallOut != nullptr && editor().packCallOut->isVisible() ? editor().packPicker.get() : nullptr;
    }
};
} // namespace

TEST (PackScope, WithNoPacksTheBoxReadsAllAndTheArrowsDoNothing)
{
    PackRig r;
    EXPECT_EQ (r.boxText(), "ALL LIBRARY PACKS");
    r.next();
    r.previous();
    EXPECT_TRUE (r.rig.processor.getLibraryScopeSet().empty());
    auto* picker = r.openPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_TRUE (picker->shownPacks().empty());
    EXPECT_EQ (picker->getWidth(), 360);
    EXPECT_EQ (picker->getHeight(), 440);
    EXPECT_EQ (picker->summary.getText(), "Whole library (nothing ticked)");
}

TEST (PackScope, PacksSortByNameNaturallyAndTheArrowsStepThroughThem)
{
    PackRig r;
    r.addPacks ({ "Pack 10", "Same", "Pack 2", "Same", "alpha" });
    // alpha(4), Pack 2(2), Pack 10(0), Same(1), Same(3): equal names keep their index order.
    EXPECT_EQ (r.editor().packOrder, (std::vector<int> { 4, 2, 0, 1, 3 }));
    EXPECT_TRUE (r.editor().packScopeBox.getTooltip().startsWith ("0 samples indexed. Click to choose"));

    r.next(); // from the whole library to the first pack
    EXPECT_EQ (r.boxText(), "alpha");
    r.previous(); // from the first pack back to the whole library
    EXPECT_EQ (r.boxText(), "ALL LIBRARY PACKS");
    EXPECT_TRUE (r.rig.processor.getLibraryScopeSet().empty());

    r.rig.processor.setLibraryScope (3);
    r.next(); // NEXT stops at the last pack
    EXPECT_EQ (r.rig.processor.getLibraryScopeSet(), (std::vector<int> { 3 }));

    // Several ticked: NEXT takes the pack after the last ticked one in name order.
    r.rig.processor.setLibraryScopeSet ({ 4, 0 });
    r.rig.tick();
    r.next();
    EXPECT_EQ (r.rig.processor.getLibraryScopeSet(), (std::vector<int> { 1 }));
    EXPECT_EQ (r.boxText(), "Same");
}

TEST (PackScope, ThePickerSearchesTicksAndDeletesWithoutTouchingFiles)
{
    PackRig r;
    r.addPacks ({ "Big DRUMS", "Keys", "drumkit" });
    const auto drums = r.root.getChildFile ("2").getChildFile ("drumkit");
    drums.getChildFile ("kick.wav").replaceWithText ("not really audio");
    const auto listing = drums.findChildFiles (juce::File::findFilesAndDirectories, true);

    auto* picker = r.openPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->shownPacks(), (std::vector<int> { 0, 2, 1 }));
    picker->search.setText ("drum", false);
    picker->rebuild(); // what every text change runs
    EXPECT_EQ (picker->shownPacks(), (std::vector<int> { 0, 2 }));
    picker->tickShownButton.onClick();
    EXPECT_EQ (r.rig.processor.getLibraryScopeSet(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (picker->summary.getText(), "2 pack(s) ticked");
    EXPECT_EQ (r.boxText(), "2 PACKS SELECTED");

    // Right-click with several packs in scope opens the picker, not DELETE.
    r.editor().packCallOut->exitModalState (0);
    r.editor().packCallOut->setVisible (false);
    r.editor().packScopeBox.onContextClick();
    picker = r.editor().packPicker.get();
    ASSERT_NE (picker, nullptr);

    picker->deleteMenuResult (2, 1);
    EXPECT_EQ (r.rig.processor.getLibraryScopeSet(), (std::vector<int> { 0 }));
    EXPECT_EQ (picker->tickedPacks(), (std::vector<int> { 0 }));
    EXPECT_EQ (picker->shownPacks(), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (r.editor().statusLabel.getText().startsWith ("PACK REMOVED: drumkit  ("));
    EXPECT_EQ (drums.findChildFiles (juce::File::findFilesAndDirectories, true), listing);

    // Deleting the only scoped pack leaves the whole library in scope.
    r.editor().deleteLibraryPack (0);
    EXPECT_EQ (r.boxText(), "ALL LIBRARY PACKS");
    picker->allPacksButton.onClick();
    EXPECT_EQ (picker->summary.getText(), "Whole library (nothing ticked)");
}
