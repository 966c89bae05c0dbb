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

bool parseStep (const juce::String& text, juce::String& action, int& lane)
{
    action = text.upToFirstOccurrenceOf (":", false, false).trim();
    lane = -1;
    const bool hasLane = text.containsChar (':');
    if (hasLane)
    {
        const auto number = text.fromFirstOccurrenceOf (":", false, false).trim();
        if (number.length() != 1 || ! number.containsOnly ("012345678"))
            return false;
        lane = number.getIntValue();
    }
    if (action == "generate")
        return true;
    if (action == "undo" || action == "redo")
        return ! hasLane;
    return action == "flip" && hasLane;
}

juce::String usage()
{
    return "usage:\n"
           "  lumbrant-render --vst3 BUNDLE [--bpm N] [--seconds S] [--out FILE.wav]\n"
           "  lumbrant-render [--library DIR ...] [--bpm N] [--bars N] [--key \"A min\"] [--out FILE.wav]\n"
           "                  [--steps generate,generate:N,undo,redo,flip:N,...]\n";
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
        else if (flag == "--steps")
        {
            juce::StringArray steps;
            if (value (text))
                steps.addTokens (text, ",", "");
            juce::String action;
            int lane = -1;
            bool valid = ! steps.isEmpty();
            for (const auto& step : steps)
                valid = valid && parseStep (step, action, lane);
            if (! valid)
                return "--steps needs a list of generate, generate:N, undo, redo and flip:N (lane N 0..8)";
            options.steps.addArray (steps);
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
    if (options.vst3Bundle.isNotEmpty() && ! options.steps.isEmpty())
        return "--vst3 and --steps cannot be combined";
    if (options.out == juce::File())
        options.out = juce::File::getCurrentWorkingDirectory().getChildFile ("lumbrant-render.wav");
    return {};
}
} // namespace lumbrant::render
