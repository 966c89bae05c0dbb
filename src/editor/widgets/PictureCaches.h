#pragma once

// Whether the window keeps its pictures: the pictures made to save paint time
// (the still pictures of the widgets and overlays, the strips' pictures, the
// panels' backdrops, the dimmed artwork under the effect strip, the buffered
// row, top-bar and panel widgets) and the equaliser's computed curves. Kept, each is made once for what it shows and
// blitted; not kept, everything is drawn directly on every paint, which is what
// the kept pictures must look like. The render tool and the tests turn them off
// to compare the two ways; a window always starts with them kept.
//
// Process-wide, as the pictures' owners (looks shared by widgets among them)
// have no one window to ask. Message thread only.

namespace QuorvelPictureCaches
{
bool kept() noexcept;
void setKept (bool keep) noexcept;
} // namespace QuorvelPictureCaches
