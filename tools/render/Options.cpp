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

/** "SECONDS=VALUE": the time in seconds (0..3600) and the text after the first "=". */
bool parseTimed (const juce::String& text, double& seconds, juce::String& value)
{
    const int at = text.indexOfChar ('=');
    if (at <= 0)
        return false;
    value = text.substring (at + 1).trim();
    return parseNumber (text.substring (0, at), 0.0, 3600.0, seconds) && value.isNotEmpty();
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
           "                  [--tempo-at SECONDS=BPM ...] [--key-at SECONDS=\"C min\" ...]\n"
           "                  [--swing-at SECONDS=VALUE ...]\n"
           "  The --...-at options change the host tempo, the target key or the swing while the\n"
           "  groove plays, SECONDS after its first bar; --bars counts bars across tempo changes.\n";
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
        else if (flag == "--tempo-at" || flag == "--key-at" || flag == "--swing-at")
        {
            TimedChange change;
            juce::String given;
            const bool timed = value (text) && parseTimed (text, change.seconds, given);
            if (flag == "--tempo-at")
            {
                change.kind = TimedChange::Kind::tempo;
                if (! timed || ! parseNumber (given, 20.0, 400.0, change.value))
                    return "--tempo-at needs SECONDS=BPM with a tempo between 20 and 400";
            }
            else if (flag == "--key-at")
            {
                change.kind = TimedChange::Kind::key;
                if (! timed || ! parseKeyName (given.unquoted(), change.keyRoot, change.keyMinor))
                    return "--key-at needs SECONDS=KEY with a key such as \"C min\"";
            }
            else
            {
                change.kind = TimedChange::Kind::swing;
                if (! timed || ! parseNumber (given, 0.0, 1.0, change.value))
                    return "--swing-at needs SECONDS=VALUE with a swing between 0 and 1";
            }
            options.changes.push_back (change);
        }
        else if (flag == "--out")
        {
            if (! value (text))
                return "--out needs a file name";
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (text);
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
    if (options.vst3Bundle.isNotEmpty() && ! options.changes.empty())
        return "--tempo-at, --key-at and --swing-at play with the groove job, not with --vst3";
    if (options.out == juce::File())
        options.out = juce::File::getCurrentWorkingDirectory().getChildFile ("lumbrant-render.wav");
    return {};
}
} // namespace lumbrant::render
