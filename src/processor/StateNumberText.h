#pragma once

// Real numbers in the saved state: the text an XML attribute holds for a
// double, byte for byte what juce::XmlElement::setAttribute (name, double)
// writes (so saved states and groove files stay as they were), at a fraction of
// its cost: the framework formats through a stream and trims through string
// copies, and a state holds some 1700 such numbers, which a host asks for while
// it opens the plug-in.
//
// The framework's form: magnitudes of at least 1e6 or at most 1e-5 in
// scientific notation with 15 decimals; whole numbers with one decimal ("3.0");
// others with 10 to 20 decimals by magnitude (enough for 17 significant
// digits); then trailing zeros of the fraction (keeping one) and of the
// exponent are trimmed ("0.25", "1.5e7", "1e-6").
//
// Pure functions without shared state; any thread but the audio thread (they
// allocate).

#include <juce_core/juce_core.h>

#include <string>

namespace QuorvelStateText
{
/** The attribute text of `value`, as a std::string. */
std::string realText (double value);

/** Sets attribute `name` of `element` to the text of `value`. */
void setRealAttribute (juce::XmlElement& element, const char* name, double value);
} // namespace QuorvelStateText
