/*
 * Turns the command line into a filled Options, or into one text that tells the user why it
 * cannot. A static table pairs each long flag with the function that reads its value, and both the
 * parsing loop and the help text come from that table. Readers check one value at a time and write
 * it into Options, handing lane settings on to parseLaneOption; rules between options run after
 * the loop, so flags may come in any order. An empty string means success throughout. After an
 * error Options may be partly filled, so a caller has to stop there, as main does.
 */
#include "Options.h"

#include "LaneOptions.h"

#include <algorithm>
#include <cmath>

namespace lumbrant::render
{
// Accepts a finite decimal number from lo to hi, both ends included, and leaves `out` untouched on
// failure. Callers can therefore pass an option's own field directly and keep its default when the
// text is refused.
bool parseNumber (const juce::String& text, double lo, double hi, double& out)
{
    const auto trimmed = text.trim();
    // The character set keeps out words such as "nan" and "inf" as well as units: "120bpm" is
    // refused, while "1e3" is read as 1000.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;
    const double value = trimmed.getDoubleValue();
    // An exponent can still overflow: "1e999" passes the character check but becomes infinite, so
    // finiteness is tested along with the range.
    if (! std::isfinite (value) || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

// Reads a note and a mode separated by blanks, giving the root as semitones above C, 0..11. Both
// outputs are written only once the whole text has been accepted, so a refused key leaves them as
// they were.
bool parseKeyName (const juce::String& text, int& root, bool& minor)
{
    juce::StringArray tokens;
    tokens.addTokens (text.trim(), " \t", "");
    // Several blanks in a row leave empty tokens; dropping them lets "A   min" count as two words.
    tokens.removeEmptyStrings();
    if (tokens.size() != 2)
        return false;

    const auto note = tokens[0];
    const auto mode = tokens[1].toLowerCase();
    if (note.isEmpty() || note.length() > 2)
        return false;

    // C counts as 0, which puts A at 9 and G at 7. The index is the letter's distance from 'A',
    // and the range check below keeps it within 0..6.
    static const int letterRoots[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    // Only the note letter ignores case, so "a min" works. The accidental is compared as written:
    // "Bb" is B flat, but "BB" is refused.
    const auto letter = juce::CharacterFunctions::toUpperCase (note[0]);
    if (letter < 'A' || letter > 'G')
        return false;
    int pitch = letterRoots[letter - 'A'];
    if (note.length() == 2)
    {
        if (note[1] == '#')
            pitch += 1;
        else if (note[1] == 'b')
            pitch += 11;
        else
            return false;
    }

    // Nothing after this choice can fail, which is why `minor` may be written here before `root`.
    if (mode == "maj" || mode == "major")
        minor = false;
    else if (mode == "min" || mode == "minor")
        minor = true;
    else
        return false;

    // Brings sums past the octave back into 0..11: "Bb" is 11 + 11 = 22, which becomes 10, and
    // "B#" is 11 + 1 = 12, which becomes 0.
    root = pitch % 12;
    return true;
}

// Splits one step at its first colon and says whether that action may stand with or without a
// lane. "generate:3" gives generate and 3, while plain "generate" gives -1 for all lanes. Both
// outputs are overwritten even when the step is refused, so they mean something only after a true
// result.
bool parseStep (const juce::String& text, juce::String& action, int& lane)
{
    action = text.upToFirstOccurrenceOf (":", false, false).trim();
    lane = -1;
    // The colon is remembered apart from the lane so that "generate:" is refused for its missing
    // number instead of passing as a generate of all lanes.
    const bool hasLane = text.containsChar (':');
    if (hasLane)
    {
        const auto number = text.fromFirstOccurrenceOf (":", false, false).trim();
        // Exactly one digit from 0 to 8 is allowed, so "flip:9", "flip:10" and "flip:-1" all fail
        // here and the conversion below cannot leave the lane range.
        if (number.length() != 1 || ! number.containsOnly ("012345678"))
            return false;
        lane = number.getIntValue();
    }
    if (action == "generate")
        return true;
    // Undo and redo act on the generate history and take no lane: "undo:2" is refused.
    if (action == "undo" || action == "redo")
        return ! hasLane;
    // A flip has no form for all lanes, so plain "flip" is refused. Unknown action names also end
    // here as false.
    return action == "flip" && hasLane;
}

namespace
{
// Resolves a path against the working directory; an absolute path is taken as it is. It serves
// input files, output files and the stems directory alike, so it does not look at whether the
// target exists.
juce::String readFileOption (const char* flag, const juce::String& value, juce::File& target)
{
    // An empty name would resolve to the working directory itself, which the later comparisons
    // with an empty juce::File would count as a given file.
    if (value.isEmpty())
        return juce::String (flag) + " needs a file name";
    target = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    return {};
}

// Whole numbers go through parseNumber, so the form is free as long as the value is whole: "8",
// "8.0" and "8e0" all give 8, and "8.5" is refused. `out` keeps its value on failure.
bool parseWhole (const juce::String& text, int lo, int hi, int& out)
{
    double value = 0.0;
    if (! parseNumber (text, lo, hi, value) || value != std::floor (value))
        return false;
    // The cast is exact, because the value is whole and lies between two int bounds.
    out = (int) value;
    return true;
}

/** "WxH" with two whole numbers, as in "1752x898". */
bool parseSize (const juce::String& text, int& width, int& height)
{
    const auto trimmed = text.trim();
    const int cross = trimmed.indexOfChar ('x');
    // The first 'x' must have something before it, and signs, points and exponents are shut out
    // here although parseNumber would take them. A second 'x', as in "10x20x30", stays in the
    // height part and fails there. The width is written before the height is checked, so a refused
    // size can leave a new width behind.
    return cross > 0 && trimmed.containsOnly ("0123456789x")
        && parseWhole (trimmed.substring (0, cross), 1, 16384, width)
        && parseWhole (trimmed.substring (cross + 1), 1, 16384, height);
}

/** "SECONDS=VALUE" of --tempo-at, --key-at or --swing-at: a time 0..3600 s, then
    a tempo 20..400, a key name or a swing 0..1. */
juce::String parseTimedChange (TimedChange::Kind kind, const juce::String& text, Options& options)
{
    // The change is built locally and appended only after both halves have passed, so a refused
    // text adds nothing to the list.
    TimedChange change;
    change.kind = kind;
    const int at = text.indexOfChar ('=');
    const auto given = text.substring (at + 1).trim();
    // Without '=' the position is -1 and with nothing before it 0; both count as untimed, and
    // every case below then refuses the text. "8=140" gives 8 seconds and leaves "140" for the
    // kind to read.
    const bool timed = at > 0 && parseNumber (text.substring (0, at), 0.0, 3600.0, change.seconds);
    switch (kind)
    {
        case TimedChange::Kind::tempo:
            if (! timed || ! parseNumber (given, 20.0, 400.0, change.value))
                return "--tempo-at needs SECONDS=BPM with a tempo between 20 and 400";
            break;
        case TimedChange::Kind::key:
            // Quotes that reach the program as part of the argument are removed first, since
            // parseKeyName would take them as part of the note and the mode.
            if (! timed || ! parseKeyName (given.unquoted(), change.keyRoot, change.keyMinor))
                return "--key-at needs SECONDS=KEY with a key such as \"C min\"";
            break;
        case TimedChange::Kind::swing:
            if (! timed || ! parseNumber (given, 0.0, 1.0, change.value))
                return "--swing-at needs SECONDS=VALUE with a swing between 0 and 1";
            break;
    }
    // Changes are kept in command-line order; they are not sorted by time here.
    options.changes.push_back (change);
    return {};
}

/** "all" (-1) or an engine lane 0..8 of --bounce and --copy-audio. */
juce::String parseActionLane (const char* flag, const juce::String& value, int& lane)
{
    // Here -1 is a real request for all lanes. That no lane was asked for is a different value,
    // Options::noLane, which parseOptions tests for --linger.
    if (value == "all")
    {
        lane = -1;
        return {};
    }
    return parseWhole (value, 0, 8, lane) ? juce::String() : juce::String (flag) + " needs all or a lane 0..8";
}

/** One command-line option: its flag, the argument it takes (none when null),
    its help line and what it does with the argument. */
struct OptionRow
{
    const char* flag;
    // Doubles as the text of the error for a missing value: --bpm at the end of the line reports
    // "--bpm needs N".
    const char* argument;
    const char* help;
    // For a flag without an argument the value passed in is empty, and those readers ignore it.
    std::function<juce::String (const juce::String& value, Options& options)> read; // error text or empty
};

// Built once, on first use, and never changed, so parseOptions can hold a reference and an
// iterator into it. Row order is the order of the help text. The --help reader calls usage, which
// comes back to this table; that works because readers are only stored while the table is built
// and run later.
const std::vector<OptionRow>& optionTable()
{
    static const std::vector<OptionRow> rows = {
        { "--vst3", "BUNDLE", "load the built VST3 module as a host would (with --bpm, --seconds, --out, --state-in; or --editor)",
          [] (const juce::String& v, Options& o) { o.vst3Bundle = v; return juce::String(); } },
        { "--library", "DIR", "register a sample folder as a pack and GENERATE ALL from it (repeatable)",
          [] (const juce::String& v, Options& o) { o.libraries.add (v); return juce::String(); } },
        { "--bpm", "N", "host tempo, 20..400 (default 120)",
          [] (const juce::String& v, Options& o)
          { return parseNumber (v, 20.0, 400.0, o.bpm) ? juce::String() : "--bpm needs a tempo between 20 and 400"; } },
        { "--seconds", "S", "length of the hosted render, 0.01..3600 (--vst3)",
          [] (const juce::String& v, Options& o)
          {
              return parseNumber (v, 0.01, 3600.0, o.seconds) ? juce::String()
                                                              : "--seconds needs a duration between 0.01 and 3600";
          } },
        { "--editor", "WxH",
          "with --vst3: open the module's window at this size (needs an X display: xvfb-run -a), play in real time "
          "and print the CPU the process spends outside the audio thread and the window's timer ticks, instead of "
          "the render",
          [] (const juce::String& v, Options& o)
          {
              return parseSize (v, o.editorWidth, o.editorHeight) ? juce::String()
                                                                  : "--editor needs a window size such as 1536x787";
          } },
        { "--editor-seconds", "S", "how long --editor measures, 0.1..3600 (default 10), after one second to settle",
          [] (const juce::String& v, Options& o)
          {
              return parseNumber (v, 0.1, 3600.0, o.editorSeconds) ? juce::String()
                                                                    : "--editor-seconds needs a duration between 0.1 and 3600";
          } },
        { "--editor-scale", "S",
          "with --editor: the display scale, 1..3 (default 1), that the host tells the module's window, as a host "
          "on a high-density screen does; WxH is then in device pixels (3072x1574 is 1536x787 at 2)",
          [] (const juce::String& v, Options& o)
          {
              return parseNumber (v, 1.0, 3.0, o.editorScale) ? juce::String()
                                                              : "--editor-scale needs a display scale from 1 to 3";
          } },
        { "--host-stopped", nullptr, "with --editor: the host's transport stays stopped (processBlock still runs)",
          [] (const juce::String&, Options& o) { o.hostStopped = true; return juce::String(); } },
        { "--bars", "N", "length of the in-process render in bars, 1..512 (default 8)",
          [] (const juce::String& v, Options& o)
          {
              // Read into a local double because the field takes an int; a fraction such as 8.5 is
              // refused rather than cut to 8.
              double bars = 0.0;
              if (! parseNumber (v, 1.0, 512.0, bars) || bars != std::floor (bars))
                  return juce::String ("--bars needs a whole number between 1 and 512");
              o.bars = (int) bars;
              return juce::String();
          } },
        { "--key", "\"A min\"", "target key of the melodic lanes",
          [] (const juce::String& v, Options& o)
          {
              // The text is kept beside the root and mode parsed from it, and is stored before the
              // check; a bad key ends the parse anyway.
              o.key = v;
              return parseKeyName (v, o.keyRoot, o.keyMinor)
                         ? juce::String()
                         : "--key needs a key such as \"A min\", \"C# maj\" or \"Bb minor\"";
          } },
        { "--out", "FILE.wav", "where the render is written, 32-bit float (default lumbrant-render.wav)",
          [] (const juce::String& v, Options& o)
          {
              o.out = juce::File::getCurrentWorkingDirectory().getChildFile (v);
              return juce::String();
          } },
        { "--lane", "N=FILE", "load a sample file into lane N (0..8); lanes are then filled without a generate",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--lane", v, o); } },
        { "--eq", "N:SET:BAND:key=value,...",
          "equaliser band of lane N, set 0..4 (both, left, right, mid, side), band 0..7; keys type (lowcut, "
          "lowshelf, bell, notch, highshelf, highcut), freq, gain, q, slope (12, 24, 48), on",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--eq", v, o); } },
        { "--eq-opt", "N:key=value,...", "equaliser of lane N: on (0/1), out (dB), adaptive (0/1)",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--eq-opt", v, o); } },
        { "--shaper", "N:key=value,...",
          "transient shaper of lane N: on, crossover1..3, attack, attack1..4, sustain, sustain1..4, sensitivity, "
          "length, mix, output, shape, clip, ceiling",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--shaper", v, o); } },
        { "--pump", "N:key=value,...",
          "sidechain pump of lane N: on, depth, release, shape (PUMP..TIGHT or 0..7), source (auto, beat or a lane 0..8)",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--pump", v, o); } },
        { "--fx", "N:EFFECT:key=value,...",
          "effect of lane N by name (SATURATOR, COMPRESSOR, FILTER, DELAY, REVERB, STEREO): on, then its rows by "
          "name (a blank may be written _), choices by label or index",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--fx", v, o); } },
        { "--param", "ID=VALUE", "set a host parameter (st<lane>_<key>) to a value in its own unit",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--param", v, o); } },
        { "--edit", "N:OP[:a,b[,c]]",
          "waveform edit of lane N, in command-line order once the lanes are filled (repeatable): clear, "
          "reverse, normalise, cut, copy, duplicate [:a,b selection, default 0,1]; paste:a,b,CURSOR; "
          "gain:a,b,DB; slip:OFFSET; move:a,b,OFFSET; undo; redo",
          [] (const juce::String& v, Options& o) { return parseLaneOption ("--edit", v, o); } },
        { "--tempo-at", "SECONDS=BPM", "change the host tempo that many seconds into the groove (repeatable)",
          [] (const juce::String& v, Options& o) { return parseTimedChange (TimedChange::Kind::tempo, v, o); } },
        { "--key-at", "SECONDS=\"C min\"", "change the target key of every lane then (repeatable)",
          [] (const juce::String& v, Options& o) { return parseTimedChange (TimedChange::Kind::key, v, o); } },
        { "--swing-at", "SECONDS=VALUE", "change the swing, 0..1, then (repeatable); after each change the "
          "groove keeps a host's pace until its loops are re-rendered",
          [] (const juce::String& v, Options& o) { return parseTimedChange (TimedChange::Kind::swing, v, o); } },
        { "--offline", nullptr,
          "render as a host's offline bounce does: the non-realtime flag set, blocks back to back with no host "
          "pace, and a --state-in restored before the host has reported a tempo, as when a session opens (also "
          "with --vst3)",
          [] (const juce::String&, Options& o) { o.offline = true; return juce::String(); } },
        { "--steps", "generate,generate:N,undo,redo,flip:N,...",
          "run these in order on the library's lanes, each waited for, printing the lanes after each: GENERATE "
          "ALL, generate lane N, generate undo, generate redo, FLIP lane N",
          [] (const juce::String& v, Options& o)
          {
              juce::StringArray steps;
              // Empty entries are kept on purpose of the check below: "generate,,undo" and a
              // trailing comma both yield an empty step, which parseStep refuses.
              steps.addTokens (v, ",", "");
              juce::String action;
              int lane = -1;
              bool valid = ! steps.isEmpty();
              // The action and lane found here are thrown away; the loop only validates. After the
              // first bad step the short circuit skips the remaining ones.
              for (const auto& step : steps)
                  valid = valid && parseStep (step, action, lane);
              if (! valid)
                  return juce::String ("--steps needs a list of generate, generate:N, undo, redo and flip:N (lane N 0..8)");
              // The steps are stored as text, and only when the whole list is valid. A second
              // --steps adds to the first instead of replacing it.
              o.steps.addArray (steps);
              return juce::String();
          } },
        { "--export-wav", "FILE", "after the render, export the mix (or --export-lane) as a 44.1 kHz 24-bit WAV",
          [] (const juce::String& v, Options& o)
          {
              if (v.isEmpty())
                  return juce::String ("--export-wav needs a file name");
              o.exportWav = juce::File::getCurrentWorkingDirectory().getChildFile (v);
              return juce::String();
          } },
        { "--export-midi", "FILE", "after the render, export the lanes' transcribed notes as a MIDI file",
          [] (const juce::String& v, Options& o)
          {
              if (v.isEmpty())
                  return juce::String ("--export-midi needs a file name");
              o.exportMidi = juce::File::getCurrentWorkingDirectory().getChildFile (v);
              return juce::String();
          } },
        { "--export-lane", "N", "lane 0..8 the exports take, or -1 for the mix / all lanes (default -1)",
          [] (const juce::String& v, Options& o)
          {
              // -1 is inside the accepted range, so it is an ordinary value here and not an error
              // mark.
              double lane = 0.0;
              if (! parseNumber (v, -1.0, 8.0, lane) || lane != std::floor (lane))
                  return juce::String ("--export-lane needs a lane 0..8, or -1 for all");
              o.exportLane = (int) lane;
              return juce::String();
          } },
        { "--state-in", "FILE", "restore a saved plug-in state before the run (fills the lanes; no generate)",
          [] (const juce::String& v, Options& o) { return readFileOption ("--state-in", v, o.stateIn); } },
        { "--groove-load", "FILE", "load a groove file before the run (fills the lanes; no generate)",
          [] (const juce::String& v, Options& o) { return readFileOption ("--groove-load", v, o.grooveLoad); } },
        { "--state-out", "FILE", "after the run, save the plug-in state as a host stores it",
          [] (const juce::String& v, Options& o) { return readFileOption ("--state-out", v, o.stateOut); } },
        { "--groove-save", "FILE", "after the run, save a groove file (extension .lmgroove)",
          [] (const juce::String& v, Options& o) { return readFileOption ("--groove-save", v, o.grooveSave); } },
        { "--meters", nullptr, "print every lane's meters after the render",
          [] (const juce::String&, Options& o) { o.meters = true; return juce::String(); } },
        { "--editor-png", "FILE.png",
          "after the groove plays, write a picture of the plug-in window (needs an X display: xvfb-run -a)",
          [] (const juce::String& v, Options& o)
          {
              if (v.isEmpty())
                  return juce::String ("--editor-png needs a file name");
              // The name as typed is what parseOptions and main test to see whether a picture was
              // asked for; the resolved file is kept separately.
              o.editorPngName = v;
              o.editorPng = juce::File::getCurrentWorkingDirectory().getChildFile (v);
              return juce::String();
          } },
        { "--size", "WxH", "window size for --editor-png, as a host resize within 1000x513..5120x2880 (default 1536x787)",
          [] (const juce::String& v, Options& o)
          {
              return parseSize (v, o.editor.width, o.editor.height) ? juce::String()
                                                                    : "--size needs a window size such as 1752x898";
          } },
        { "--show", "NAME", "panel or dialog to open for --editor-png: eq, sidechain, transient, fx:0..fx:5, mixer, packs, steps",
          [] (const juce::String& v, Options& o)
          {
              o.editor.show = v;
              // The same list decides the check and fills the error message, so a panel added to
              // showNames is accepted and listed without a change here.
              return lumbrant::snapshot::showNames().contains (v)
                         ? juce::String()
                         : "--show needs one of " + lumbrant::snapshot::showNames().joinIntoString (", ");
          } },
        { "--select-row", "R", "screen row 0..8 to select for --editor-png",
          [] (const juce::String& v, Options& o)
          {
              return parseWhole (v, 0, 8, o.editor.selectRow) ? juce::String() : "--select-row needs a row from 0 to 8";
          } },
        { "--list-controls", nullptr,
          "with --editor-png, print every visible control of the window and the shown panel: \"control NAME x y w h "
          "fits=0|1\" in window pixels, fits=1 when its caption is drawn whole",
          [] (const juce::String&, Options& o)
          {
              o.editor.listControls = true;
              return juce::String();
          } },
        { "--ticks", "N", "window timer ticks of 1/30 s of the groove before the --editor-png picture (default 30)",
          [] (const juce::String& v, Options& o)
          {
              return parseWhole (v, 0, 100000, o.editor.ticks) ? juce::String()
                                                               : "--ticks needs a whole number from 0 to 100000";
          } },
        { "--scale", "S",
          "display scale 1..3 for --editor-png: the picture in device pixels (3072x1574 for 1536x787 at 2; default 1)",
          [] (const juce::String& v, Options& o)
          {
              // parseNumber writes a double, while the scale is stored as a float, hence the local
              // variable.
              double scale = 1.0;
              if (! parseNumber (v, 1.0, 3.0, scale))
                  return juce::String ("--scale needs a display scale from 1 to 3");
              o.editor.scale = (float) scale;
              return juce::String();
          } },
        { "--no-picture-caches", nullptr,
          "for --editor-png, the window draws everything directly instead of through the pictures it keeps",
          [] (const juce::String&, Options& o)
          {
              o.editor.pictureCaches = false;
              return juce::String();
          } },
        { "--bounce", "all|LANE", "through the editor, write the audible loops (or lane 0..8) into Music/Lumbrant/"
          "Dragged Loops as a drag does, and print the paths (instead of the render)",
          [] (const juce::String& v, Options& o) { return parseActionLane ("--bounce", v, o.bounceLane); } },
        { "--copy-audio", "all|LANE", "through the editor, bounce as --bounce and put the paths on the clipboard",
          [] (const juce::String& v, Options& o) { return parseActionLane ("--copy-audio", v, o.copyLane); } },
        { "--linger", "S", "after --copy-audio, keep serving the clipboard for S seconds, 0..600",
          [] (const juce::String& v, Options& o)
          {
              return parseNumber (v, 0.0, 600.0, o.lingerSeconds) ? juce::String()
                                                                   : "--linger needs a number of seconds from 0 to 600";
          } },
        { "--export-stems", "DIR", "through the editor, write the nine stems 1_KICK.wav ... into DIR",
          [] (const juce::String& v, Options& o) { return readFileOption ("--export-stems", v, o.exportStems); } },
        { "--update-doc", "FILE.json", "for --editor-png, answer the window's update check with this document",
          [] (const juce::String& v, Options& o) { return readFileOption ("--update-doc", v, o.editor.updateDocument); } },
        { "--help", nullptr, "this text", [] (const juce::String&, Options&) { return usage(); } },
    };
    return rows;
}
} // namespace

// Builds the help from the option table. The text has to come out the same on each call, because
// main recognises a help request by comparing the returned problem with a fresh usage().
juce::String usage()
{
    juce::String text = "usage: lumbrant-render [options]\n";
    for (const auto& row : optionTable())
    {
        juce::String left = "  " + juce::String (row.flag);
        if (row.argument != nullptr)
            left << " " << row.argument;
        // Short entries are padded to 34 characters so the help lines up. Longer ones, such as
        // --steps with its argument, are not cut: their help simply starts further right after one
        // space.
        text << left.paddedRight (' ', 34) << " " << row.help << "\n";
    }
    return text;
}

// Returns the first problem found, an empty text on success, or the usage text when help is asked
// for. Arguments are read left to right, so an error before --help wins over it: "--bpm 9 --help"
// reports the tempo.
juce::String parseOptions (const juce::StringArray& args, Options& options)
{
    const auto& table = optionTable();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        const auto row = std::find_if (table.begin(), table.end(), [&] (const OptionRow& r) { return flag == r.flag; });
        // The short form has no row in the table, so it must be caught before a missing row is
        // reported as an unknown argument.
        if (flag == "-h")
            return usage();
        if (row == table.end())
            return "unknown argument: " + flag;

        juce::String value;
        if (row->argument != nullptr)
        {
            // The next argument is taken as the value whatever it looks like, which is what lets
            // "--export-lane -1" work. In "--bars --meters" the second flag becomes the value and
            // is refused as a number.
            if (i + 1 >= args.size())
                return flag + " needs " + row->argument;
            // Advancing the index here keeps the loop from reading the value as a flag of its own.
            value = args[++i];
        }
        // Values are written as they are read, so repeating a single-valued option keeps the last
        // one, while libraries, timed changes and steps pile up.
        if (const auto problem = row->read (value, options); problem.isNotEmpty())
            return problem;
    }

    // From here on the options are checked against each other, which needs all of them read. The
    // checks run in order and the first that fails gives the message, so some later ones lean on
    // earlier ones.
    if (options.vst3Bundle.isNotEmpty() && ! options.libraries.isEmpty())
        return "--vst3 and --library cannot be combined";
    if (options.vst3Bundle.isNotEmpty() && (! options.laneFiles.empty() || ! options.settings.empty()))
        return "--vst3 cannot be combined with lane options";
    if (options.vst3Bundle.isNotEmpty() && ! options.steps.isEmpty())
        return "--vst3 and --steps cannot be combined";
    if (options.vst3Bundle.isNotEmpty() && options.editorPngName.isNotEmpty())
        return "--vst3 and --editor-png cannot be combined";
    // A default-constructed juce::File stands for an option that was not given, here and in the
    // checks below.
    if (options.editorPngName.isNotEmpty() && (options.exportWav != juce::File() || options.exportMidi != juce::File()))
        return "--editor-png writes a picture instead of the render: it cannot be combined with --export-wav or --export-midi";
    // The flags themselves are looked up because the stored values cannot tell: "--ticks 30"
    // leaves the same number as the default.
    if (options.editorPngName.isEmpty()
        && (args.contains ("--size") || args.contains ("--show") || args.contains ("--select-row") || args.contains ("--ticks")
            || args.contains ("--list-controls") || args.contains ("--scale") || args.contains ("--no-picture-caches")))
        return "--size, --show, --select-row, --ticks, --list-controls, --scale and --no-picture-caches go with --editor-png";
    if (options.hasEditorActions() && (options.vst3Bundle.isNotEmpty() || options.editorPngName.isNotEmpty()))
        return "--bounce, --copy-audio and --export-stems run in-process on their own, without --vst3 or --editor-png";
    if (args.contains ("--linger") && options.copyLane == Options::noLane)
        return "--linger goes with --copy-audio";
    if (options.editor.updateDocument != juce::File() && options.editorPngName.isEmpty())
        return "--update-doc goes with --editor-png";
    // Tempo belongs to the host, whereas key and swing are settings of the plug-in; the two checks
    // that follow treat them differently for a hosted module.
    const bool keyOrSwingChanges = std::any_of (options.changes.begin(), options.changes.end(), [] (const TimedChange& c)
                                                { return c.kind != TimedChange::Kind::tempo; });
    if (options.vst3Bundle.isNotEmpty() && keyOrSwingChanges)
        return "--key-at and --swing-at change the plug-in's own settings: they play with the groove job, not with --vst3";
    // Key and swing changes were turned away just above, so whatever is left in the list is a
    // tempo change and the message can name --tempo-at alone.
    if (options.vst3Bundle.isNotEmpty() && ! options.changes.empty() && ! options.offline)
        return "--tempo-at goes with --vst3 only in an --offline render";
    if (options.offline
        && (options.editorPngName.isNotEmpty() || options.hasEditorActions() || options.measuresEditor()))
        return "--offline renders audio: it cannot be combined with --editor-png, --editor, --bounce, --copy-audio "
               "or --export-stems";
    if (options.vst3Bundle.isNotEmpty() && (options.exportWav != juce::File() || options.exportMidi != juce::File()))
        return "--export-wav and --export-midi run in-process, not with --vst3";
    if (options.vst3Bundle.isNotEmpty()
        && (options.grooveLoad != juce::File() || options.stateOut != juce::File() || options.grooveSave != juce::File()))
        return "--vst3 takes --state-in but cannot be combined with --groove-load, --state-out or --groove-save";
    // Together with the earlier refusals this leaves window measuring only for a hosted module,
    // without an offline render or a picture.
    if (options.measuresEditor() && options.vst3Bundle.isEmpty())
        return "--editor measures the hosted module's window: it goes with --vst3";
    if (! options.measuresEditor()
        && (args.contains ("--editor-seconds") || args.contains ("--host-stopped") || args.contains ("--editor-scale")))
        return "--editor-seconds, --editor-scale and --host-stopped go with --editor";
    // Both --seconds and --out have defaults, so once more the arguments are searched instead of
    // the values.
    if (options.measuresEditor() && (args.contains ("--seconds") || args.contains ("--out")))
        return "--editor measures the window instead of the render: use --editor-seconds, not --seconds or --out";
    // Either one fills the lanes before the run, so there can be only one source. With --vst3 a
    // groove file has already been refused, which leaves this check to the in-process run.
    if (options.stateIn != juce::File() && options.grooveLoad != juce::File())
        return "--state-in and --groove-load cannot be combined";
    // The default output is filled in last, once no problem was found, and resolves against the
    // working directory like a given one.
    if (options.out == juce::File())
        options.out = juce::File::getCurrentWorkingDirectory().getChildFile ("lumbrant-render.wav");
    return {};
}
} // namespace lumbrant::render
