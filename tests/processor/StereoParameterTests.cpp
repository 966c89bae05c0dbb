/*
 * Checks how a lane's stereo record and its host parameters keep in step: getStereoParams builds
 * the record from the parameters, and setStereoParams sends back what differs. In the calls here
 * the parameter number is one above the index in v, so parameter 5 is v[4]. A counting listener
 * shows what the host hears of a write.
 */
#include "processor/PluginProcessor.h"
#include "support/HostListener.h"

#include <gtest/gtest.h>

using lumbrant::test::HostListener;

TEST (StereoParameters, ReadTheHostValuesWithEmptySlotsAtTheirDefaults)
{
    QuorvelAudioProcessor processor;
    const auto defaults = processor.getStereoParams (2);
    EXPECT_FALSE (defaults.on);
    const float expected[] = { 0, 100, 100, 120, 100, 100, 70, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (defaults.v[i], expected[i], 1.0e-3f) << i;

    // The host moves lane 2's mix to 0: the read follows, WIDTH, MAGIC and AUTO FIX stay 100.
    processor.stereoParams[2][5]->setValueNotifyingHost (0.0f);
    const auto moved = processor.getStereoParams (2);
    EXPECT_EQ (moved.v[4], 0.0f);
    EXPECT_EQ (moved.v[1], 100.0f);
    EXPECT_EQ (moved.v[2], 100.0f);
    EXPECT_EQ (moved.v[5], 100.0f);

    // Lane 9 is out of range and reads as the defaults instead of indexing past the array.
    const auto outside = processor.getStereoParams (9);
    EXPECT_EQ (outside.v[6], 70.0f);
}

TEST (StereoParameters, WriteOnlyChangedSlotsWithGesturesUnlessThePanelHoldsOne)
{
    QuorvelAudioProcessor processor;
    HostListener host;
    processor.addListener (&host);

    auto record = processor.getStereoParams (4);
    processor.setStereoParams (4, record, true);
    EXPECT_EQ (host.changes, 0) << "equal values send nothing";

    record.on = true;
    record.v[3] = 300.0f;
    record.v[1] = 5.0f; // WIDTH is a host parameter too
    processor.setStereoParams (4, record, true);
    // The switch, v[3] and v[1] differ from the stored values; the other slots are equal and send
    // nothing.
    EXPECT_EQ (host.changes, 3);
    EXPECT_EQ (host.gestureBegins, 3);
    EXPECT_EQ (host.gestureEnds, 3);
    EXPECT_NEAR (processor.getStereoParams (4).v[3], 300.0f, 0.01f);
    EXPECT_NEAR (processor.getStereoParams (4).v[1], 5.0f, 0.01f);
    EXPECT_TRUE (processor.getStereoParams (4).on);

    // While the panel holds parameter 5, the write adds no gesture of its own, so the count goes
    // from 3 to 4 and not to 5.
    processor.stereoGesture (4, 5, true);
    record.v[4] = 40.0f;
    processor.setStereoParams (4, record, true);
    processor.stereoGesture (4, 5, false);
    EXPECT_EQ (host.gestureBegins, 4) << "the panel's own gesture only";
    EXPECT_EQ (host.gestureEnds, 4);

    record.v[6] = 10.0f;
    const int before = host.changes;
    processor.setStereoParams (4, record, false);
    EXPECT_EQ (host.changes, before) << "a silent write tells the host nothing";
    EXPECT_NEAR (processor.getStereoParams (4).v[6], 10.0f, 0.01f);

    record.v[3] = std::numeric_limits<float>::quiet_NaN();
    processor.setStereoParams (4, record, false);
    EXPECT_NEAR (processor.getStereoParams (4).v[3], 120.0f, 0.01f) << "NaN falls back to the default";
    // The listener is destroyed before the processor, so it is taken off first to leave no
    // dangling pointer.
    processor.removeListener (&host);
}
