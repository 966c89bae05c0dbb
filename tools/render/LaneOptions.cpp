/*
 * Turns the text of each lane flag into work for the processor, in two stages. Parsing checks the
 * text against a table of keys, ranges and names, then appends a closure to options.settings, or a
 * lane and file to options.laneFiles for --lane; the processor is not touched yet. A closure later
 * receives the processor, makes its change and returns a message if that is refused. In both
 * stages an empty string means success, and other text is the error to show. The closures outlive
 * the parsing, so they capture by value whatever they use. Separate from this, the lane meters are
 * printed as text.
 */
#include "LaneOptions.h"

#include "effects/ParameterTables.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <system_error>

namespace lumbrant::render
{
namespace
{
using Processor = QuorvelAudioProcessor;

/** One key of a key=value list: its range, or its names (then the value is the
    index of a name, or that index written as a number), and what it changes. */
template <typename Record>
struct Field
{
    // Must be lower case: readPairs lowers the key the user typed, and readFields then compares
    // the two exactly.
    juce::String key;
    // Both ends are allowed values. lo is also the value of the first entry in names, so moving it
    // shifts what every name stands for.
    double lo, hi;
    bool whole;
    juce::StringArray names;
    // Receives a number that readValue has already accepted, so the setters only convert and store
    // it.
    std::function<void (Record&, double)> set;
};

// The order matters: the index is the value, so "off" reads as 0 and "on" as 1. The --param
// closure uses this list too, for boolean parameters.
const juce::StringArray switchNames { "off", "on" };

/** A float bound of a table or a parameter as its reader writes it: the shortest
    decimal text that gives back the same float, read as a double. The float 0.1
    widened directly is 0.10000000149, which would refuse the "0.1" the table means. */
double asWritten (float bound)
{
    // std::to_chars writes no terminating zero, while strtod needs one. The buffer starts out
    // zeroed and its last byte is kept out of reach, so the text is terminated at any length.
    char text[64] {};
    const auto written = std::to_chars (text, text + sizeof (text) - 1, bound);
    // If the conversion fails, the bound is widened directly: slightly off in decimal terms, but
    // still usable as a limit.
    return written.ec == std::errc() ? std::strtod (text, nullptr) : (double) bound;
}

/** The value of a field, as a number: a name's index or a number in range. */
bool readValue (const juce::String& text, double lo, double hi, bool whole, const juce::StringArray& names,
                double& out)
{
    // Names are tried before numbers, so a name made of digits wins over the number it looks like.
    // For the slope key of --eq, "24" matches the second name and gives 1, while "2" matches no
    // name and is read as the code 2.
    for (int i = 0; i < names.size(); ++i)
        if (text.equalsIgnoreCase (names[i]))
        {
            // Names stand for consecutive values starting at lo, not at 0: with lo = -1 the first
            // name gives -1 and a second one would give 0.
            out = (double) i + lo;
            return true;
        }
    // A whole field also refuses fractions: 1.5 lies within 0..5, but its floor is 1, so the
    // result is false. By then out has been written, so callers may use it only after a true
    // result.
    return parseNumber (text, lo, hi, out) && (! whole || out == std::floor (out));
}

// The end of an error sentence, made from the same limits and names that readValue checked, so the
// message follows the table when a range changes.
juce::String describeRange (double lo, double hi, const juce::StringArray& names)
{
    juce::String text = "a value between " + juce::String (lo) + " and " + juce::String (hi);
    if (! names.isEmpty())
        text << " or one of " << names.joinIntoString (", ");
    return text;
}

/** "a=1,b=2" into lower-case keys and trimmed values. */
juce::String readPairs (const juce::String& flag, const juce::String& text,
                        std::vector<std::pair<juce::String, juce::String>>& pairs)
{
    // No quote characters are given, so a comma separates items wherever it stands and a value
    // cannot contain one. A trailing comma leaves an empty item, which is refused below as not
    // being key=value.
    juce::StringArray items;
    items.addTokens (text, ",", "");
    for (const auto& item : items)
    {
        const int eq = item.indexOfChar ('=');
        // Covers both a missing "=" (-1) and an empty key (0). Only the first "=" splits the item;
        // later ones stay in the value.
        if (eq <= 0)
            return flag + ": \"" + item.trim() + "\" is not key=value";
        pairs.emplace_back (item.substring (0, eq).trim().toLowerCase(), item.substring (eq + 1).trim());
    }
    if (pairs.empty())
        return flag + " needs at least one key=value";
    return {};
}

/** Applies a key=value list to a record through its field table. */
template <typename Record>
juce::String readFields (const juce::String& flag, const juce::String& text, const std::vector<Field<Record>>& fields,
                         std::vector<std::function<void (Record&)>>& edits)
{
    // On a bad pair the function returns at once, and edits may already hold the pairs before it.
    // queueEdits then drops the whole list, so a flag takes effect completely or not at all.
    std::vector<std::pair<juce::String, juce::String>> pairs;
    if (auto problem = readPairs (flag, text, pairs); problem.isNotEmpty())
        return problem;
    for (const auto& [key, value] : pairs)
    {
        // Finds the first field with this key. A key given twice is not an error: both edits are
        // kept, and the later one overwrites the earlier when they run.
        const auto field = std::find_if (fields.begin(), fields.end(), [&] (const Field<Record>& f) { return key == f.key; });
        if (field == fields.end())
        {
            juce::StringArray keys;
            for (const auto& f : fields)
                keys.add (f.key);
            return flag + ": unknown key \"" + key + "\"; the keys are " + keys.joinIntoString (", ");
        }
        double number = 0.0;
        if (! readValue (value, field->lo, field->hi, field->whole, field->names, number))
            return flag + ": " + key + " needs " + describeRange (field->lo, field->hi, field->names) + ", not \"" + value
                   + "\"";
        // Copies the setter and the number instead of pointing at the field, because the callers'
        // tables are local (or, as with --fx, built for one call) and are gone when the edit runs.
        edits.push_back ([set = field->set, number] (Record& r) { set (r, number); });
    }
    return {};
}

/** "N:rest": a lane 0..8 and what follows the colon. */
juce::String splitLane (const juce::String& flag, const juce::String& text, int& lane, juce::String& rest)
{
    const int colon = text.indexOfChar (':');
    double number = 0.0;
    // A colon at 0 means the lane is missing, -1 that there is no colon at all. The floor test
    // refuses lanes such as "2.5", which the range alone would let through.
    if (colon <= 0 || ! parseNumber (text.substring (0, colon), 0.0, 8.0, number) || number != std::floor (number))
        return flag + " needs a lane 0..8 and a colon first, as in 0:...";
    lane = (int) number;
    // Everything after the first colon is kept as it stands, further colons included; --eq, --fx
    // and --edit split it again.
    rest = text.substring (colon + 1);
    return {};
}

/** Reads a key=value list into edits of a record, then queues the setting that
    reads the lane's record (`get`), applies the edits and writes it back (`set`). */
template <typename Record, typename Get, typename Set>
juce::String queueEdits (const juce::String& flag, const juce::String& pairs, const std::vector<Field<Record>>& fields,
                         Options& options, Get get, Set set)
{
    std::vector<std::function<void (Record&)>> edits;
    if (auto problem = readFields (flag, pairs, fields, edits); problem.isNotEmpty())
        return problem;
    // The record is read when the setting runs, not while parsing, so it includes what earlier
    // settings wrote. Two --eq flags for the same band therefore add up: one may set freq and the
    // next gain, and neither resets the other.
    options.settings.push_back ([=] (Processor& p)
    {
        Record record = get (p);
        // The edits run in the order typed, which decides the result when two keys touch the same
        // value.
        for (const auto& edit : edits)
            edit (record);
        set (p, record);
        return juce::String();
    });
    return {};
}

//==============================================================================
juce::String readLaneFile (const juce::String& text, Options& options)
{
    const int eq = text.indexOfChar ('=');
    double number = 0.0;
    // The first "=" ends the lane number, so a file name may itself contain "=". For "0=tone.wav",
    // eq is 1 and the lane text is "0".
    if (eq <= 0 || ! parseNumber (text.substring (0, eq), 0.0, 8.0, number) || number != std::floor (number))
        return "--lane needs a lane 0..8, \"=\" and a file, as in 0=tone.wav";
    // A relative path is resolved against the working directory; an absolute path is taken as it
    // is. The test below also refuses a folder, since existsAsFile is true only for files.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text.substring (eq + 1).trim());
    if (! file.existsAsFile())
        return "--lane: no such file: " + file.getFullPathName();
    // Only records the lane and the file. Unlike the other flags, this one queues no setting, so
    // the loading is left to whoever reads laneFiles.
    options.laneFiles.push_back ({ (int) number, file });
    return {};
}

// Expects three parts after the lane. "0:1:3:freq=200,gain=-3" gives lane 0, set 1, band 3 and two
// edits, which change that band and leave its type, q, slope and on as they were.
juce::String readEq (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--eq", text, lane, rest); problem.isNotEmpty())
        return problem;
    juce::StringArray parts;
    parts.addTokens (rest, ":", "");
    double set = 0.0, band = 0.0;
    // Exactly three parts are needed, so a further colon in the key list is refused too. The name
    // lists are empty here, which leaves readValue checking for whole numbers in range.
    if (parts.size() != 3 || ! readValue (parts[0], 0, 4, true, {}, set) || ! readValue (parts[1], 0, 7, true, {}, band))
        return "--eq needs N:SET:BAND:key=value,... with a set 0..4 and a band 0..7";

    using Band = QuorvelEq::Band;
    // The order of the type and slope names is the numeric code stored in the band: "bell" stores
    // 2 and "48" stores 2. Adding a name in the middle would change the meaning of those after it.
    const std::vector<Field<Band>> fields = {
        { "type", 0, 5, true, { "lowcut", "lowshelf", "bell", "notch", "highshelf", "highcut" },
          [] (Band& b, double v) { b.type = (int) v; } },
        { "freq", 20, 20000, false, {}, [] (Band& b, double v) { b.freq = (float) v; } },
        { "gain", -60, 24, false, {}, [] (Band& b, double v) { b.gain = (float) v; } },
        { "q", 0.2, 10, false, {}, [] (Band& b, double v) { b.q = (float) v; } },
        { "slope", 0, 2, true, { "12", "24", "48" }, [] (Band& b, double v) { b.slope = (int) v; } }, // dB/octave or code
        { "on", 0, 1, true, switchNames, [] (Band& b, double v) { b.on = v > 0.5; } },
    };
    const int setIndex = (int) set, bandIndex = (int) band;
    // The getter returns one band by value, so the edits work on a copy and nothing changes in the
    // processor until setChannelEqBandFull writes it back.
    return queueEdits ("--eq", parts[2], fields, options,
                       [=] (Processor& p) { return p.getChannelEq (lane, setIndex)[(size_t) bandIndex]; },
                       [=] (Processor& p, const Band& b) { p.setChannelEqBandFull (lane, bandIndex, b, setIndex); });
}

juce::String readEqOptions (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--eq-opt", text, lane, rest); problem.isNotEmpty())
        return problem;

    // Holds what the flag asked for, not the lane's state, so that a key left out can be told from
    // one given.
    struct EqOptions
    {
        int on = -1; // -1: unchanged
        // NaN marks "not given", because every number from -15 to 15, -1 included, is a valid
        // output value here.
        double out = std::nan ("");
        int adaptive = -1;
    };
    const std::vector<Field<EqOptions>> fields = {
        { "on", 0, 1, true, switchNames, [] (EqOptions& o, double v) { o.on = (int) v; } },
        { "out", -15, 15, false, {}, [] (EqOptions& o, double v) { o.out = v; } },
        { "adaptive", 0, 1, true, switchNames, [] (EqOptions& o, double v) { o.adaptive = (int) v; } },
    };
    // The getter ignores the processor and returns a blank record; the setter does the merging.
    // With only "out=3", on stays -1 and the enable call is skipped, while adaptive is read from
    // the lane and written back unchanged.
    return queueEdits ("--eq-opt", rest, fields, options, [] (Processor&) { return EqOptions(); },
                       [lane] (Processor& p, const EqOptions& wanted)
                       {
                           if (wanted.on >= 0)
                               p.setChannelEqEnabled (lane, wanted.on == 1);
                           // Output and adaptive are written by a single call, so the current pair
                           // is fetched first to fill in whichever was not given.
                           if (! std::isnan (wanted.out) || wanted.adaptive >= 0)
                           {
                               float out = 0.0f;
                               bool adaptive = false;
                               p.getChannelEqOptions (lane, out, adaptive);
                               p.setChannelEqOptions (lane, std::isnan (wanted.out) ? out : (float) wanted.out,
                                                      wanted.adaptive >= 0 ? wanted.adaptive == 1 : adaptive);
                           }
                       });
}

juce::String readShaper (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--shaper", text, lane, rest); problem.isNotEmpty())
        return problem;

    using Shaper = QuorvelTransient::Params;
    // "attack" and "sustain" fill all four bands, while the numbered keys added below set one
    // band. Order counts: "attack=0.5,attack2=0" leaves 0.5, 0, 0.5, 0.5, but the reverse order
    // ends with 0.5 in all four.
    std::vector<Field<Shaper>> fields = {
        { "on", 0, 1, true, switchNames, [] (Shaper& s, double v) { s.on = v > 0.5; } },
        { "attack", -1, 1, false, {}, [] (Shaper& s, double v) { std::fill (s.attack, s.attack + 4, (float) v); } },
        { "sustain", -1, 1, false, {}, [] (Shaper& s, double v) { std::fill (s.sustain, s.sustain + 4, (float) v); } },
        { "sensitivity", 0, 1, false, {}, [] (Shaper& s, double v) { s.sensitivity = (float) v; } },
        { "length", 2, 60, false, {}, [] (Shaper& s, double v) { s.length = (float) v; } },
        { "mix", 0, 1, false, {}, [] (Shaper& s, double v) { s.mix = (float) v; } },
        { "output", -12, 12, false, {}, [] (Shaper& s, double v) { s.output = (float) v; } },
        { "shape", 0, 1, false, {}, [] (Shaper& s, double v) { s.shape = (float) v; } },
        { "clip", 0, 1, true, switchNames, [] (Shaper& s, double v) { s.clip = (int) v; } },
        { "ceiling", -12, 0, false, {}, [] (Shaper& s, double v) { s.ceiling = (float) v; } },
    };
    static const char* const crossoverKeys[] = { "crossover1", "crossover2", "crossover3" };
    static const char* const attackKeys[] = { "attack1", "attack2", "attack3", "attack4" };
    static const char* const sustainKeys[] = { "sustain1", "sustain2", "sustain3", "sustain4" };
    // The typed keys count from 1 and the arrays from 0, so "crossover1" sets crossover[0]. The
    // index is captured by value, because the loop variable is gone when the setter runs.
    for (int c = 0; c < 3; ++c)
        fields.push_back ({ crossoverKeys[c], 40, 18000, false, {}, [c] (Shaper& s, double v) { s.crossover[c] = (float) v; } });
    for (int b = 0; b < 4; ++b)
    {
        fields.push_back ({ attackKeys[b], -1, 1, false, {}, [b] (Shaper& s, double v) { s.attack[b] = (float) v; } });
        fields.push_back ({ sustainKeys[b], -1, 1, false, {}, [b] (Shaper& s, double v) { s.sustain[b] = (float) v; } });
    }
    return queueEdits ("--shaper", rest, fields, options, [lane] (Processor& p) { return p.getChannelShaper (lane); },
                       [lane] (Processor& p, const Shaper& r) { p.setChannelShaper (lane, r); });
}

juce::String readPump (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--pump", text, lane, rest); problem.isNotEmpty())
        return problem;

    using Pump = QuorvelPump::Params;
    // The shape names come from the pump itself, in index order, so a typed name gives the index
    // that shapeName uses for it.
    juce::StringArray shapes;
    for (int s = 0; s < QuorvelPump::shapeCount; ++s)
        shapes.add (QuorvelPump::shapeName (s));
    // "auto" is the only source name and stands for lo, which is -1. "beat" cannot simply be added
    // to that list: as the second name it would read as 0, not 9. It is replaced in the text
    // instead.
    const std::vector<Field<Pump>> fields = {
        { "on", 0, 1, true, switchNames, [] (Pump& r, double v) { r.on = v > 0.5; } },
        { "depth", 0, 0.95, false, {}, [] (Pump& r, double v) { r.depth = (float) v; } },
        { "release", 0.1, 1, false, {}, [] (Pump& r, double v) { r.release = (float) v; } },
        { "shape", 0, 7, true, shapes, [] (Pump& r, double v) { r.shape = (int) v; } },
        { "source", -1, 9, true, { "auto" }, [] (Pump& r, double v) { r.source = (int) v; } },
    };
    // "beat" (or "host") names the host's beat, source 9.
    const auto normalised = rest.replace ("=beat", "=9", true).replace ("=host", "=9", true);
    // "0:source=beat" arrives here as "source=9", which passes the -1..9 range as an ordinary
    // number. The replacement ignores case, so "Beat" works as well.
    return queueEdits ("--pump", normalised, fields, options, [lane] (Processor& p) { return p.getChannelPump (lane); },
                       [lane] (Processor& p, const Pump& r) { p.setChannelPump (lane, r); });
}

juce::String readFx (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--fx", text, lane, rest); problem.isNotEmpty())
        return problem;
    // Without a colon this yields the whole text, so a bare effect name would still match. The
    // containsChar test below is what refuses a flag with no key list.
    const auto name = rest.upToFirstOccurrenceOf (":", false, false).trim();
    int effect = -1;
    // Collects all the names during the search, so that the error can list what would have been
    // accepted.
    juce::StringArray effectNames;
    for (int e = 0; e < QuorvelFx::effectCount; ++e)
    {
        effectNames.add (QuorvelFx::effectName (e));
        if (name.equalsIgnoreCase (QuorvelFx::effectName (e)))
            effect = e;
    }
    if (effect < 0 || ! rest.containsChar (':'))
        return "--fx needs N:EFFECT:key=value,... with an effect among " + effectNames.joinIntoString (", ");

    using Record = QuorvelFx::Params;
    std::vector<Field<Record>> fields = {
        { "on", 0, 1, true, switchNames, [] (Record& r, double v) { r.on = v > 0.5; } },
    };
    // The keys depend on the effect, so the table is built after the effect is known. Each row's
    // setter writes the slot of the same index in v, which ties the order of the spec rows to that
    // array.
    for (int row = 0; row < QuorvelFx::paramCount (effect); ++row)
    {
        // Keys are the row names in lower case; a blank may also be written "_".
        const auto& spec = QuorvelFx::spec (effect, row);
        // Choices are one string separated by "|". A row that has them takes whole numbers only,
        // and a label's value is its position plus the row's minimum.
        const auto labels = spec.choices != nullptr ? juce::StringArray::fromTokens (spec.choices, "|", "")
                                                    : juce::StringArray();
        fields.push_back ({ juce::String (spec.name).toLowerCase(), asWritten (spec.min), asWritten (spec.max),
                            spec.choices != nullptr, labels,
                            [row] (Record& r, double v) { r.v[row] = (float) v; } });
    }
    // Turns "_" into a blank throughout the list, values included, so a row name of two words can
    // be typed without shell quotes.
    const auto pairsText = rest.fromFirstOccurrenceOf (":", false, false).replaceCharacter ('_', ' ');
    return queueEdits ("--fx " + juce::String (QuorvelFx::effectName (effect)), pairsText, fields, options,
                       [=] (Processor& p) { return p.getChannelFx (lane, effect); },
                       [=] (Processor& p, const Record& r) { p.setChannelFx (lane, effect, r); });
}

// Sets a host parameter by its ID. Only the "ID=VALUE" form is checked while parsing; an unknown
// ID or a value out of range is reported when the setting runs.
juce::String readParam (const juce::String& text, Options& options)
{
    const int eq = text.indexOfChar ('=');
    if (eq <= 0)
        return "--param needs ID=VALUE, as in st0_mix=50";
    const auto id = text.substring (0, eq).trim();
    const auto value = text.substring (eq + 1).trim();

    // The processor's parameters exist only once it is built: the ID and the value
    // are checked when the setting is applied.
    options.settings.push_back ([=] (Processor& p) -> juce::String
    {
        for (auto* parameter : p.getParameters())
        {
            // Parameters that are not ranged have no ID or range to check here, so they are passed
            // over. IDs are compared exactly, including case.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr || ranged->getParameterID() != id)
                continue;
            const auto& range = ranged->getNormalisableRange();
            juce::StringArray labels;
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
                labels = choice->choices;
            if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
                labels = switchNames;
            // Everything except a float parameter takes whole numbers only. For choices and
            // booleans the labels are accepted too, by their index.
            const bool whole = dynamic_cast<juce::AudioParameterFloat*> (ranged) == nullptr;
            double number = 0.0;
            const double lo = asWritten (range.start), hi = asWritten (range.end);
            if (! readValue (value, lo, hi, whole, labels, number))
                return "--param " + id + " needs " + describeRange (lo, hi, labels) + ", not \"" + value + "\"";
            // The gesture calls bracket the change, as JUCE expects for an edit made on the user's
            // behalf. setValueNotifyingHost takes a normalised value, hence convertTo0to1: in a
            // linear range 0..100, 50 becomes 0.5.
            ranged->beginChangeGesture();
            ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) number));
            ranged->endChangeGesture();
            return {};
        }
        // The stereo table's keys are the parameter IDs' endings, so the list cannot drift from them.
        juce::StringArray endings { "_on" };
        for (int row = 0; row < QuorvelFx::paramCount (QuorvelFx::stereo); ++row)
            endings.add (juce::String ("_") + QuorvelFx::stereoKey (row));
        return "--param: no host parameter \"" + id + "\" (IDs are st<lane>" + endings.joinIntoString (", ") + ")";
    });
    return {};
}

//==============================================================================
/** One waveform edit of --edit: its name, how many numbers it takes (the first
    `required` must be given, the rest default to 0, 1, 0), their ranges, and the
    command it sends, as the waveform view sends it. */
struct EditRow
{
    const char* name;
    // Only 0, 1, 2 and 3 occur. readEdit picks its usage message from these two counts, so a row
    // with another combination needs a message of its own there.
    int required, most;
    double lastLo, lastHi; // range of the third number (or of the only one for slip)
    // Returns false when the processor refuses the edit. All three numbers are passed each time,
    // and an edit ignores those it has no use for.
    std::function<bool (Processor&, int lane, double a, double b, double c)> apply;
};

const std::vector<EditRow>& editTable()
{
    using Type = Processor::WaveEditType;
    // Makes the call for edits that differ only in their type code. The inner lambda keeps the
    // code by value, since this one ends with the first call of editTable.
    const auto command = [] (int type)
    {
        return [type] (Processor& p, int lane, double a, double b, double c)
        { return p.editWaveform (lane, type, (float) a, (float) b, (float) c); };
    };
    // Built once and kept for the whole run, so the row readEdit finds stays valid. In slip and
    // move, "&&" makes sure the set call runs only after its begin call has succeeded.
    static const std::vector<EditRow> rows = {
        { "clear", 0, 2, 0.0, 1.0, command (Type::remove) },
        { "reverse", 0, 2, 0.0, 1.0, command (Type::reverse) },
        { "normalise", 0, 2, 0.0, 1.0, command (Type::normalize) },
        { "cut", 0, 2, 0.0, 1.0, command (Type::cut) },
        { "copy", 0, 2, 0.0, 1.0, command (Type::copy) },
        { "paste", 3, 3, 0.0, 1.0, command (Type::paste) },
        { "duplicate", 0, 2, 0.0, 1.0, command (Type::duplicate) },
        { "gain", 3, 3, -100.0, 100.0,
          [] (Processor& p, int lane, double a, double b, double db)
          { return p.editRegionGain (lane, (float) a, (float) b, (float) db); } },
        { "slip", 1, 1, -1.0, 1.0,
          [] (Processor& p, int lane, double offset, double, double)
          { return p.slipBegin (lane) && p.slipSet (lane, (float) offset); } },
        { "move", 3, 3, -1.0, 1.0,
          [] (Processor& p, int lane, double a, double b, double offset)
          { return p.regionMoveBegin (lane) && p.regionMoveSet (lane, (float) a, (float) b, (float) offset); } },
        { "undo", 0, 0, 0.0, 0.0, [] (Processor& p, int lane, double, double, double) { return p.undoWaveform (lane, false); } },
        { "redo", 0, 0, 0.0, 0.0, [] (Processor& p, int lane, double, double, double) { return p.undoWaveform (lane, true); } },
    };
    return rows;
}

/** "N:OP[:a,b[,c]]": a waveform edit of lane N, applied in command-line order. */
juce::String readEdit (const juce::String& text, Options& options)
{
    int lane = 0;
    juce::String rest;
    if (auto problem = splitLane ("--edit", text, lane, rest); problem.isNotEmpty())
        return problem;
    const auto name = rest.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
    const auto& table = editTable();
    const auto row = std::find_if (table.begin(), table.end(), [&] (const EditRow& r) { return name == r.name; });
    if (row == table.end())
    {
        juce::StringArray names;
        for (const auto& r : table)
            names.add (r.name);
        return "--edit: unknown edit \"" + name + "\"; the edits are " + names.joinIntoString (", ");
    }

    juce::StringArray items;
    if (rest.containsChar (':'))
        items.addTokens (rest.fromFirstOccurrenceOf (":", false, false), ",", "");
    const bool slip = juce::String (row->name) == "slip";
    // The defaults select the whole lane, 0 to 1, with 0 as the third number. For "0:reverse" they
    // are passed on untouched.
    double numbers[3] = { 0.0, 1.0, 0.0 };
    // Apart from slip, a single number is refused: a selection needs both ends, so "0:cut:0.2" is
    // an error and does not mean "from 0.2 to the end".
    if (items.size() < row->required || items.size() > row->most || (items.size() > 0 && items.size() < 2 && ! slip))
        return "--edit " + name + " takes " + (row->most == 0 ? juce::String ("no numbers")
                                               : row->most == 1 ? juce::String ("one offset -1..1, as in 0:slip:0.1")
                                               : row->required == 3 ? juce::String ("three numbers a,b,c")
                                                                    : juce::String ("a selection a,b (default 0,1)"));
    for (int i = 0; i < items.size(); ++i)
    {
        // The first two numbers are positions in 0..1; the row's own range applies to the third,
        // or to slip's only one. In "0:gain:0,0.5,-6", 0 and 0.5 are checked against 0..1 and -6
        // against -100..100.
        const bool last = slip || i == 2;
        const double lo = last ? row->lastLo : 0.0, hi = last ? row->lastHi : 1.0;
        if (! parseNumber (items[i], lo, hi, numbers[i]))
            return "--edit " + name + ": \"" + items[i].trim() + "\" is not a number between " + juce::String (lo)
                   + " and " + juce::String (hi);
    }

    // Copies the lane, the text and the numbers array as well as the row's function, because this
    // function's locals are gone when the edit runs.
    options.settings.push_back ([=, apply = row->apply] (Processor& p) -> juce::String
    {
        if (! apply (p, lane, numbers[0], numbers[1], numbers[2]))
            return "--edit " + text + " was refused (no audio in the lane, nothing to undo or paste, or no room)";
        // A worker may hold the lane lock just now (a prefetch after a generate): wait for it.
        std::cout << "edit lane " << lane << ": " << name << " -> " << p.getSampleViewBlocking (lane).frames
                  << " frames" << std::endl;
        return juce::String();
    });
    return {};
}
} // namespace

// Hands one flag and its value to its reader. Results are appended, so a flag can be given
// repeatedly and the settings stay in the order of the calls. If a message comes back, options has
// gained nothing from that flag.
juce::String parseLaneOption (const juce::String& flag, const juce::String& value, Options& options)
{
    if (flag == "--lane")
        return readLaneFile (value, options);
    if (flag == "--eq")
        return readEq (value, options);
    if (flag == "--eq-opt")
        return readEqOptions (value, options);
    if (flag == "--shaper")
        return readShaper (value, options);
    if (flag == "--pump")
        return readPump (value, options);
    if (flag == "--fx")
        return readFx (value, options);
    if (flag == "--param")
        return readParam (value, options);
    if (flag == "--edit")
        return readEdit (value, options);
    return "unknown lane option " + flag;
}

// Prints one line per lane with the current meter values. The loads are relaxed: each is a valid
// float by itself, but values on one line may come from different moments if audio is being
// processed meanwhile.
void printMeters (const QuorvelAudioProcessor& p, std::ostream& out)
{
    const auto f = [] (const std::atomic<float>& meter) { return meter.load (std::memory_order_relaxed); };
    // std::fixed and setprecision stay in force on a stream, so the caller's format is saved here
    // and put back at the end.
    const auto flags = out.flags();
    const auto precision = out.precision();
    out << std::fixed << std::setprecision (4);
    for (int l = 0; l < QuorvelAudioProcessor::laneCount; ++l)
    {
        // Mind the index order below: laneAnalysis has the measure first and the lane second,
        // while shaperBandGain and stereoMeters have the lane first.
        const auto i = (size_t) l;
        out << "meters lane " << l << " (" << QuorvelAudioProcessor::laneName (l) << "):"
            << " level " << f (p.laneLevels[i]) << " peak " << f (p.lanePeaks[i])
            << " rms " << f (p.laneAnalysis[0][i]) << " low " << f (p.laneAnalysis[1][i])
            << " mid " << f (p.laneAnalysis[2][i]) << " high " << f (p.laneAnalysis[3][i])
            << " comp " << f (p.compGainReduction[i]) << " dB / " << f (p.compLevel[i]) << " dB"
            << " shaper " << f (p.shaperBandGain[i][0]) << " " << f (p.shaperBandGain[i][1]) << " "
            << f (p.shaperBandGain[i][2]) << " " << f (p.shaperBandGain[i][3]) << " dB clip " << f (p.shaperClip[i])
            << " dB stereo " << f (p.stereoMeters[i][0]) << " " << f (p.stereoMeters[i][1]) << " "
            << f (p.stereoMeters[i][2]) << " " << f (p.stereoMeters[i][3])
            << " pump " << p.pumpStates[i].gain << "\n";
    }
    out.flags (flags);
    out.precision (precision);
}
} // namespace lumbrant::render
