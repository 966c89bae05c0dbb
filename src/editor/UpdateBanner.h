#pragma once

// The update banner. No update check runs yet and nothing leaves the machine:
// the banner exists, covers the window when laid out and stays hidden.

#include <juce_gui_basics/juce_gui_basics.h>

namespace LumbrantUpdate
{
class Banner : public juce::Component
{
public:
    Banner() { setInterceptsMouseClicks (false, false); }
};
} // namespace LumbrantUpdate
