#include "library/ThreadRandom.h"

juce::Random& qvelThreadRandom()
{
    // The default constructor seeds from the clock, the object's address and a
    // process-wide seed, so threads started together still differ.
    thread_local juce::Random random;
    return random;
}
