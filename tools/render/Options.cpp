#include "Options.h"

#include <cmath>

namespace lumbrant::render
{
namespace
{
bool parseNumber (const juce::String& text, double lo, double hi, double& out)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;
    const double value = trimmed.getDoubleValue();
    if (! std::isfinite (value) || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

bool parseWhole (const juce::String& text, int lo, int hi, int& out)
{
    double value = 0.0;
    if (! parseNumber (text, lo, hi, value) || value != std::floor (value))
        return false;
    out = (int) value;
    return true;
}

/** "WxH" with two whole numbers, as in "1752x898". */
bool parseSize (const juce::String& text, int& width, int& height)
{
    const auto trimmed = text.trim();
    const int cross = trimmed.indexOfChar ('x');
    return cross > 0 && trimmed.containsOnly ("0123456789x")
        && parseWhole (trimmed.substring (0, cross), 1, 16384, width)
        && parseWhole (trimmed.substring (cross + 1), 1, 16384, height);
}
} // namespace

bool parseKeyName (const juce::String& text, int& root, bool& minor)
{
    juce::StringArray tokens;
    tokens.addTokens (text.trim(), " \t", "");
    tokens.removeEmptyStrings();
    if (tokens.size() != 2)
        return false;

    const auto note = tokens[0];
    const auto mode = tokens[1].toLowerCase();
    if (note.isEmpty() || note.length() > 2)
        return false;

    static const int letterRoots[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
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

    if (mode == "maj" || mode == "major")
        minor = false;
    else if (mode == "min" || mode == "minor")
        minor = true;
    else
        return false;

    root = pitch % 12;
    return true;
}

juce::String usage()
{
    return "usage:\n"
           "  lumbrant-render --vst3 BUNDLE [--bpm N] [--seconds S] [--out FILE.wav]\n"
           "  lumbrant-render [--library DIR ...] [--bpm N] [--bars N] [--key \"A min\"] [--out FILE.wav]\n"
           "  lumbrant-render [--library DIR ...] [--bpm N] [--key \"A min\"] --editor-png FILE.png [--size WxH]\n"
           "                  [--show eq|sidechain|transient|fx:0..fx:5|mixer|packs|steps] [--select-row 0..8] [--ticks N]\n"
           "    --editor-png writes a picture of the plug-in window (start size 1536x787) after the groove\n"
           "    played N ticks of 1/30 s (default 30); it needs an X display (xvfb-run -a without a desktop).\n";
}

juce::String parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        auto value = [&] (juce::String& out) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        juce::String text;
        if (flag == "--vst3")
        {
            if (! value (options.vst3Bundle))
                return "--vst3 needs a bundle path";
        }
        else if (flag == "--library")
        {
            if (! value (text))
                return "--library needs a folder";
            options.libraries.add (text);
        }
        else if (flag == "--bpm")
        {
            if (! value (text) || ! parseNumber (text, 20.0, 400.0, options.bpm))
                return "--bpm needs a tempo between 20 and 400";
        }
        else if (flag == "--seconds")
        {
            if (! value (text) || ! parseNumber (text, 0.01, 3600.0, options.seconds))
                return "--seconds needs a duration between 0.01 and 3600";
        }
        else if (flag == "--bars")
        {
            double bars = 0.0;
            if (! value (text) || ! parseNumber (text, 1.0, 512.0, bars) || bars != std::floor (bars))
                return "--bars needs a whole number between 1 and 512";
            options.bars = (int) bars;
        }
        else if (flag == "--key")
        {
            if (! value (options.key) || ! parseKeyName (options.key, options.keyRoot, options.keyMinor))
                return "--key needs a key such as \"A min\", \"C# maj\" or \"Bb minor\"";
        }
        else if (flag == "--out")
        {
            if (! value (text))
                return "--out needs a file name";
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (text);
        }
        else if (flag == "--editor-png")
        {
            if (! value (options.editorPngName) || options.editorPngName.isEmpty())
                return "--editor-png needs a file name";
            options.editorPng = juce::File::getCurrentWorkingDirectory().getChildFile (options.editorPngName);
        }
        else if (flag == "--size")
        {
            if (! value (text) || ! parseSize (text, options.editor.width, options.editor.height))
                return "--size needs a window size such as 1752x898";
        }
        else if (flag == "--show")
        {
            if (! value (options.editor.show) || ! lumbrant::snapshot::showNames().contains (options.editor.show))
                return "--show needs one of " + lumbrant::snapshot::showNames().joinIntoString (", ");
        }
        else if (flag == "--select-row")
        {
            if (! value (text) || ! parseWhole (text, 0, 8, options.editor.selectRow))
                return "--select-row needs a row from 0 to 8";
        }
        else if (flag == "--ticks")
        {
            if (! value (text) || ! parseWhole (text, 0, 100000, options.editor.ticks))
                return "--ticks needs a whole number from 0 to 100000";
        }
        else if (flag == "--help" || flag == "-h")
        {
            return usage();
        }
        else
        {
            return "unknown argument: " + flag;
        }
    }

    if (options.vst3Bundle.isNotEmpty() && ! options.libraries.isEmpty())
        return "--vst3 and --library cannot be combined";
    if (options.vst3Bundle.isNotEmpty() && options.editorPngName.isNotEmpty())
        return "--vst3 and --editor-png cannot be combined";
    if (options.editorPngName.isEmpty()
        && (args.contains ("--size") || args.contains ("--show") || args.contains ("--select-row") || args.contains ("--ticks")))
        return "--size, --show, --select-row and --ticks go with --editor-png";
    if (options.out == juce::File())
        options.out = juce::File::getCurrentWorkingDirectory().getChildFile ("lumbrant-render.wav");
    return {};
}
} // namespace lumbrant::render
