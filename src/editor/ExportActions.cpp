/*
 * Turns export requests into files through three routes. A single lane or the mix goes from a save
 * dialog to exportToChosenFile(); a set of nine goes from a folder dialog to writeAll(); drags and
 * clipboard copies write straight into the drag folders under names not yet in use. The first two
 * ask before replacing anything, so their writing step is a closure that runs at once or after the
 * answer. Every dialog callback is wrapped in whileAlive(), and failed writes go to the
 * processor's log.
 */
#include "editor/ExportActions.h"

namespace
{
constexpr int rowCount = 9;

// Both tables are indexed by engine lane, not by screen row. These tags go into file names, so
// they use underscores where the display names have spaces or hyphens.
const std::array<const char*, 9> tags { { "KICK", "CLAP", "HI_HAT", "PERC_1", "PERC_2", "BASS", "SYNTH", "VOCAL",
                                          "TOP_LOOP" } };
const std::array<const char*, 9> names { { "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL",
                                           "TOP LOOP" } };

// Zero-padded from year down to second, so names sort in time order. Two exports within one second
// get the same stamp; freeName() then keeps the drag files apart.
juce::String timeStamp (const juce::Time& time)
{
    return time.formatted ("%Y%m%d_%H%M%S");
}

/** A callback that runs `f` only while the owner of `alive` lives. */
template <typename Function>
auto whileAlive (const std::shared_ptr<bool>& alive, Function f)
{
    // Captures a weak pointer on purpose: a shared one would keep the flag alive and the check
    // would always pass. Checking and then calling is enough because the answer and the owner's
    // destruction both happen on the message thread. `f` is called through a const closure, so it
    // must be callable as const.
    return [weak = std::weak_ptr<bool> (alive), f] (auto&&... args)
    {
        if (! weak.expired())
            f (std::forward<decltype (args)> (args)...);
    };
}
} // namespace

// Keeps references to the processor and the seam, so both must outlive this object. `rows` is
// called at each export rather than here, so a later change of row order is picked up.
ExportActions::ExportActions (QuorvelAudioProcessor& p, EditorSeam& s, std::function<Rows()> r)
    : processor (p), seam (s), rows (std::move (r))
{
}

juce::String ExportActions::laneTag (int lane)
{
    // Clamps at both ends, so -1 would give KICK. Callers therefore deal with "all lanes" before
    // asking for a tag.
    return tags[(size_t) juce::jlimit (0, 8, lane)];
}

juce::String ExportActions::laneName (int lane)
{
    return lane < 0 ? juce::String ("ALL CHANNELS") : juce::String (names[(size_t) juce::jmin (8, lane)]);
}

juce::File ExportActions::dragFolder (bool midi)
{
    // Only builds the path; the callers create the folder before writing into it.
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Lumbrant")
        .getChildFile (midi ? "Dragged MIDI" : "Dragged Loops");
}

juce::File ExportActions::freeName (const juce::File& file)
{
    if (! file.exists())
        return file;
    // With Loop.wav and Loop_2.wav present the result is Loop_3.wav. Nothing is reserved on disk,
    // so the caller should write the file before asking for another name.
    for (int n = 2; n < 100000; ++n)
    {
        const auto candidate = file.getSiblingFile (file.getFileNameWithoutExtension() + "_" + juce::String (n)
                                                    + file.getFileExtension());
        if (! candidate.exists())
            return candidate;
    }
    // Every number up to 99999 is taken. Callers must test for this empty file before they export.
    return {};
}

juce::String ExportActions::dragUrl (const juce::String& path)
{
    return juce::URL (juce::File (path)).toString (false);
}

bool ExportActions::hasAudio (int lane) const
{
    // Blocking: the display getter would answer "no audio" while a worker holds the lane lock.
    return processor.getChannelSampleInfoBlocking (lane).hasSample;
}

void ExportActions::logFailure (const char* what, const juce::File& file, const juce::String& why) const
{
    // The cause (no notes, a folder or device in the way, a full disk) ends the line.
    processor.appendLog ("EXPORT failed  " + juce::String (what) + "  " + file.getFullPathName()
                         + (why.isNotEmpty() ? "  " + why : juce::String()));
}

//==============================================================================
juce::PopupMenu ExportActions::buildExportMenu (int lane)
{
    juce::PopupMenu menu;
    // The item ids are the contract with exportMenuResult(), so change them in both places.
    menu.addItem (1, lane < 0 ? "Export full mix (WAV)" : "Export channel (WAV)");
    if (lane < 0)
    {
        menu.addSeparator();
        menu.addItem (3, "Export nine separate WAV stems");
    }
    return menu;
}

void ExportActions::exportMenuResult (int lane, int result)
{
    // A dismissed menu gives 0, which matches neither branch. Id 3 counts only for all lanes, as
    // the menu offers it only then.
    if (result == 1)
        chooseExportDestination (lane, false);
    else if (result == 3 && lane < 0)
        seam.choose ({ "Select stems output folder", {}, "*", false, true, false },
                     whileAlive (alive, [this] (const juce::Array<juce::File>& chosen)
                                 {
                                     // A cancelled dialog gives an empty list and fails the size
                                     // test, so nothing is written.
                                     if (chosen.size() == 1 && chosen[0].isDirectory())
                                         exportStems (chosen[0]);
                                 }));
}

void ExportActions::chooseExportDestination (int lane, bool midi)
{
    // Only a single lane is checked here, before any dialog opens. A request for all lanes goes
    // ahead even if some of them are empty.
    if (lane >= 0 && ! hasAudio (lane))
    {
        seam.notify (1, "Empty channel", "Load a sample or press GENERATE on this channel first, then export it.", {});
        return;
    }

    if (lane < 0 && midi)
    {
        seam.choose ({ "Choose folder for nine MIDI files", {}, "*", false, true, false },
                     whileAlive (alive, [this] (const juce::Array<juce::File>& chosen)
                                 {
                                     if (chosen.size() == 1 && chosen[0].isDirectory())
                                         exportNineMidi (chosen[0]);
                                 }));
        return;
    }

    const juce::String extension = midi ? ".mid" : ".wav";
    // Lane 2 suggests LUMBRANT_HI_HAT.wav or LUMBRANT_HI_HAT_MIDI.mid. MIDI for all lanes has
    // already returned above, so QUORVEL_ALL is only ever a .wav.
    const auto name = lane < 0 ? juce::String ("QUORVEL_ALL") : "LUMBRANT_" + laneTag (lane) + (midi ? "_MIDI" : "");
    const auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name + extension);
    seam.choose ({ "Export QUORVEL", start, "*" + extension, true, false, false },
                 whileAlive (alive, [this, lane, midi] (const juce::Array<juce::File>& chosen)
                             {
                                 if (chosen.size() == 1 && chosen[0] != juce::File())
                                     exportToChosenFile (chosen[0], lane, midi);
                             }));
}

void ExportActions::exportToChosenFile (const juce::File& chosen, int lane, bool midi)
{
    // The extension is forced, so the dialog's own overwrite warning would ask
    // about another file: ask here about the one written.
    const auto file = chosen.withFileExtension (midi ? "mid" : "wav");
    // Captures its values by copy because it may run long after this method has returned, once the
    // replace question is answered. The raw `this` is covered by whileAlive() on that path.
    auto write = [this, file, lane, midi]
    {
        if (! midi)
        {
            juce::String why;
            const bool ok = processor.exportWav (file, lane, &why);
            // The cause in `why` goes to the log; the notice shows general advice and the file
            // name.
            if (! ok)
                logFailure ("wav", file, why);
            seam.notify (ok ? 0 : 1, ok ? "WAV exported" : "WAV export failed",
                         ok ? "Export complete." : "Export failed. Check destination and sample files.",
                         file.getFileName());
            return;
        }
        int notes = 0;
        juce::String report, why;
        if (processor.exportMidi (file, lane, &notes, &report, &why))
        {
            seam.notify (0, "MIDI exported",
                         laneName (lane) + ": " + juce::String (notes) + " notes extracted from the audio.\n"
                             + file.getFileName() + "\n\n" + report,
                         {});
            return;
        }
        logFailure ("midi", file, why);
        seam.notify (1, "No notes found",
                     "No notes found in this channel's audio, nothing was saved.\n\n" + report, file.getFileName());
    };

    if (! file.exists())
    {
        write();
        return;
    }
    seam.ask ("Replace file?", file.getFileName() + " already exists. Replace it?", "Replace",
              whileAlive (alive, [write] (bool replace)
                          {
                              if (replace)
                                  write();
                          }));
}

//==============================================================================
void ExportActions::exportStems (const juce::File& folder)
{
    writeAll (folder, false);
}

void ExportActions::exportNineMidi (const juce::File& folder)
{
    writeAll (folder, true);
}

void ExportActions::writeAll (const juce::File& folder, bool midi)
{
    if (! folder.isDirectory())
    {
        logFailure ("folder", folder);
        return;
    }

    // One snapshot serves the existence check, the question and the writing. If the rows are
    // reordered while the question is open, the files written are still the ones that were asked
    // about.
    const auto r = rows();
    std::array<juce::File, rowCount> files;
    bool taken = false;
    for (int row = 0; row < rowCount; ++row)
    {
        // The number is the screen row counted from 1, not the lane. In the default order row 1
        // holds lane 5, so that lane's file starts with 2_.
        files[(size_t) row] = folder.getChildFile (juce::String (row + 1) + "_" + r.tags[(size_t) row]
                                                   + (midi ? ".mid" : ".wav"));
        // One flag for the whole set leads to a single question. Once a file is found, the short
        // circuit skips the remaining disk checks.
        taken = taken || files[(size_t) row].exists();
    }

    auto write = [this, folder, midi, r, files]
    {
        juce::StringArray failed;
        for (int row = 0; row < rowCount; ++row)
        {
            const auto& file = files[(size_t) row];
            const int lane = r.order[(size_t) row];
            juce::String why;
            const bool ok = midi ? processor.exportMidi (file, lane, nullptr, nullptr, &why)
                                 : processor.exportWav (file, lane, &why);
            // A failure does not end the loop: the other lanes are still written and the failed
            // names are collected for one notice at the end.
            if (! ok)
            {
                logFailure (midi ? "midi" : "wav", file, why);
                failed.add (file.getFileName());
            }
        }

        // MIDI reports success as well as failure; stems give a notice only when something failed.
        if (midi)
            seam.notify (failed.isEmpty() ? 0 : 1, failed.isEmpty() ? "MIDI exported" : "MIDI export incomplete",
                         failed.isEmpty() ? "Nine individual MIDI files were exported."
                                          : "One or more channels had no notes, so their MIDI file was not saved.",
                         folder.getFullPathName());
        else if (! failed.isEmpty())
            seam.notify (1, "WAV export incomplete",
                         "These stems could not be written: " + failed.joinIntoString (", ") + ".",
                         folder.getFullPathName());
    };

    if (! taken)
    {
        write();
        return;
    }
    // Cancelling writes nothing at all, not even the files that did not exist yet.
    seam.ask ("Replace files?", "Some files already exist in this folder. Replace them?", "Replace",
              whileAlive (alive, [write] (bool replace)
                          {
                              if (replace)
                                  write();
                          }));
}

//==============================================================================
juce::StringArray ExportActions::bounceLoopsToFiles (int lane)
{
    juce::StringArray written;
    const auto folder = dragFolder (false);
    // Creates missing parent folders too, and a folder that already exists counts as success.
    if (! folder.createDirectory())
    {
        logFailure ("folder", folder);
        return written;
    }

    // Taken once before the loop, so all files of one bounce carry the same stamp even if
    // rendering runs into the next second.
    const auto ts = timeStamp (seam.now());
    const auto r = rows();
    for (int row = 0; row < rowCount; ++row)
    {
        const int l = r.order[(size_t) row];
        // A named lane is matched against the row order, so its file still gets the number of the
        // row it sits in. Lanes without audio are passed over without a log line.
        if ((lane >= 0 && l != lane) || ! hasAudio (l))
            continue;
        // Mute and solo count only when all lanes are bounced: a silenced lane that is asked for
        // by itself is still written.
        if (lane < 0 && ! processor.isChannelAudible (l))
            continue;
        const auto file = freeName (folder.getChildFile ("LM_" + ts + "_" + juce::String (row + 1) + "_"
                                                         + r.tags[(size_t) row] + ".wav"));
        juce::String why;
        // The empty name from freeName() is caught first, so the processor is never handed an
        // empty file. One failed lane does not stop the rest.
        if (file != juce::File() && processor.exportWav (file, l, &why))
            written.add (file.getFullPathName());
        else
            logFailure ("wav", file, why);
    }
    return written;
}

bool ExportActions::dragOutAudio (int lane)
{
    const auto paths = bounceLoopsToFiles (lane);
    if (paths.isEmpty())
        return false;
    juce::StringArray urls;
    for (const auto& path : paths)
        urls.add (dragUrl (path));
    // The files are on disk by now and stay there even if no drag starts.
    return seam.dragFiles (urls);
}

bool ExportActions::copyAudioToClipboard (int lane)
{
    const auto paths = bounceLoopsToFiles (lane);
    if (paths.isEmpty())
        return false;
    // Plain text, one full path per line, not file objects.
    seam.copyText (paths.joinIntoString ("\n"));
    return true;
}

void ExportActions::dragOutMidi (int lane)
{
    if (lane < 0)
        return;
    if (! hasAudio (lane))
    {
        seam.notify (1, "Empty channel", "Load a sample or press GENERATE on this channel first, then drag its MIDI.",
                     {});
        return;
    }
    const auto folder = dragFolder (true);
    if (! folder.createDirectory())
    {
        logFailure ("folder", folder);
        return;
    }

    // Uses the lane's fixed tag and no row number, unlike the audio files, whose tag comes from
    // the row.
    const auto file = freeName (folder.getChildFile ("LM_" + timeStamp (seam.now()) + "_" + laneTag (lane) + ".mid"));
    int notes = 0;
    juce::String report, why;
    if (file != juce::File() && processor.exportMidi (file, lane, &notes, &report, &why))
    {
        seam.dragFiles (juce::StringArray (dragUrl (file.getFullPathName())));
        return;
    }
    logFailure ("midi", file, why);
    seam.notify (1, "No notes found",
                 "This channel's audio has no notes to turn into MIDI, so there is nothing to drag.\n\n" + report, {});
}
