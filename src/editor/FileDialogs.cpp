/*
 * Each of the three actions opens a chooser through the seam and passes the answer to a public
 * method that does the work, so that half can also be called without a dialog. An answer may
 * arrive after the object is gone, so the callbacks hold a weak_ptr to the alive flag and test it
 * before they touch the captured this. Outcomes go to seam.notify or to the two optional
 * callbacks.
 */
#include "editor/FileDialogs.h"

FileDialogs::FileDialogs (QuorvelAudioProcessor& p, EditorSeam& s) : processor (p), seam (s) {}

juce::File FileDialogs::groovesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Lumbrant").getChildFile ("Grooves");
}

juce::String FileDialogs::defaultGrooveName (const juce::Time& time)
{
    // Hours and minutes are joined by a hyphen because Windows file names cannot hold a colon. Two
    // saves in the same minute get the same suggestion.
    return "My Groove " + time.formatted ("%Y-%m-%d %H-%M") + ".lmgroove";
}

void FileDialogs::saveGroove()
{
    const auto folder = groovesFolder();
    folder.createDirectory(); // a failure shows in the dialog's starting place
    seam.choose ({ "Save groove", folder.getChildFile (defaultGrooveName (seam.now())), "*.lmgroove", true, false, false },
                 [weak = std::weak_ptr<bool> (alive), this] (const juce::Array<juce::File>& chosen)
                 {
                     // An answer with no file, several files or an empty File ends here without a
                     // message.
                     if (! weak.expired() && chosen.size() == 1 && chosen[0] != juce::File())
                         saveGrooveTo (chosen[0]);
                 });
}

void FileDialogs::saveGrooveTo (const juce::File& chosen)
{
    // The processor forces the extension; ask about the file it will write.
    const auto file = chosen.withFileExtension ("lmgroove");
    // Captures this without a guard of its own, so it may run only within this call or behind the
    // weak_ptr test below.
    auto save = [this, file]
    {
        if (processor.saveGrooveToFile (file))
            seam.notify (0, "Groove saved", "Your groove was saved.", file.getFileName());
        else
            seam.notify (1, "Could not save", "The groove file could not be written. Choose another folder and try again.",
                         file.getFileName());
    };
    if (! file.exists())
    {
        save();
        return;
    }
    seam.ask ("Replace file?", file.getFileName() + " already exists. Replace it?", "Replace",
              [weak = std::weak_ptr<bool> (alive), save] (bool replace)
              {
                  if (! weak.expired() && replace)
                      save();
              });
}

void FileDialogs::loadGroove()
{
    const auto folder = groovesFolder();
    // Unlike saving, loading does not create the folder; if it is missing, an empty File is passed
    // as the starting place.
    seam.choose ({ "Load groove", folder.isDirectory() ? folder : juce::File(), "*.lmgroove", false, false, false },
                 [weak = std::weak_ptr<bool> (alive), this] (const juce::Array<juce::File>& chosen)
                 {
                     if (! weak.expired() && chosen.size() == 1)
                         loadGrooveFrom (chosen[0]);
                 });
}

void FileDialogs::loadGrooveFrom (const juce::File& chosen)
{
    // Also stops an empty File, which loadGroove lets through. The warning below is for files that
    // exist but that the processor refuses.
    if (! chosen.existsAsFile())
        return;
    if (processor.loadGrooveFromFile (chosen))
    {
        if (onGrooveLoaded)
            onGrooveLoaded();
        return;
    }
    seam.notify (1, "Not a valid groove", "This file is not a LUMBRANT groove (.lmgroove).", chosen.getFileName());
}

void FileDialogs::addPacks()
{
    seam.choose ({ "Add sample pack folders to QUORVEL library", {}, "*", false, true, true },
                 [weak = std::weak_ptr<bool> (alive), this] (const juce::Array<juce::File>& chosen)
                 {
                     if (! weak.expired())
                         addPackFolders (chosen);
                 });
}

void FileDialogs::addPackFolders (const juce::Array<juce::File>& chosen)
{
    // A cancelled dialog changes nothing: the library is not even saved again.
    if (chosen.isEmpty())
        return;
    for (const auto& folder : chosen)
        if (folder.isDirectory())
            processor.addLibraryFolderAsync (folder, true);
    processor.saveGlobalLibrary();
    if (onPacksAdded)
        onPacksAdded();
}
