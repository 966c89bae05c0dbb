#pragma once

// Where a first library is looked for when no pack list was saved: the places
// an installer or the user puts the product's own sample library, system-wide
// first, then per user.
//
// Threads: pure path building plus directory tests; any thread.

#include <juce_core/juce_core.h>

namespace QuorvelDefaultLibrary
{
/** The default library folders in search order:
    1. /usr/local/share/ferrovale/lumbrant/library, then /usr/share/ferrovale/lumbrant/library
       (the system-wide vendor library);
    2. $HOME/.config/Ferrovale/Lumbrant/Library (the per-user vendor library);
    3. the shared application data folder (/opt) + Lumbrant/Library;
    4. $HOME/.config/Lumbrant/Library;
    5. the data folder: $HOME/.config/Quorvel/Library. */
juce::Array<juce::File> folders();

/** The first of folders() that is a directory holding at least one entry
    (hidden ones included), or a default File when none does. */
juce::File firstUsable();
} // namespace QuorvelDefaultLibrary
