// Real numbers in the saved state: written byte for byte as the framework's
// double attribute writes them, so states and groove files do not change.

#include "processor/StateNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** What juce::XmlElement writes for the same double. */
std::string frameworkText (double value)
{
    juce::XmlElement e ("E");
    e.setAttribute ("v", value);
    return e.getStringAttribute ("v").toStdString();
}
} // namespace

TEST (StateNumberText, WritesWhatTheFrameworkWritesAtEveryMagnitudeAndEdge)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 3.0, -10.0, 0.5, 0.25, 0.1, 0.6, 0.45, -0.3, 2.0 / 3.0, 0.001, 0.0123, 0.00042,
        1.0e-5, 1.00001e-5, 9.99999e-6, 1.0e-6, -2.5e-8, 5.0e-324, 1.0e6, -1.0e6, 999999.9999, 999999.0, 123456.789,
        1.5e7, 2147483647.0, 1.0e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), inf, -inf,
        nan, -nan, (double) 0.1f, (double) 0.3f, (double) 1.0e-3f, (double) 44100.7f, 9.999999999999999, 99.99999999999999,
        0.09999999999999999, 0.5000000000000001, 12.5, 1000.0001, 65536.25,
    };
    for (double value : cases)
    {
        SCOPED_TRACE (value);
        EXPECT_EQ (QuorvelStateText::realText (value), frameworkText (value));
    }

    // A sweep over sixteen decades of both signs, as doubles and as the floats
    // most settings are held in.
    juce::Random random (20261217);
    for (int i = 0; i < 20000; ++i)
    {
        const double mantissa = random.nextDouble() * 9.0 + 1.0;
        const double value = (random.nextBool() ? -1.0 : 1.0) * mantissa * std::pow (10.0, random.nextInt ({ -8, 9 }));
        const double asFloat = (double) (float) value;
        ASSERT_EQ (QuorvelStateText::realText (value), frameworkText (value)) << value;
        ASSERT_EQ (QuorvelStateText::realText (asFloat), frameworkText (asFloat)) << asFloat;
    }
}

TEST (StateNumberText, SetsTheAttributeAReaderParsesBack)
{
    juce::XmlElement e ("E");
    QuorvelStateText::setRealAttribute (e, "gain", -13.25);
    QuorvelStateText::setRealAttribute (e, "q", 0.7071067811865476);
    EXPECT_EQ (e.getStringAttribute ("gain"), "-13.25");
    EXPECT_EQ (e.getDoubleAttribute ("q"), 0.7071067811865476);
}
