#include "common/BareDisplay.h"

#include <X11/Xlib.h>

namespace lumbrant::snapshot
{
void prepareBareDisplay()
{
    static Display* keeper = nullptr; // open until the process ends
    if (keeper != nullptr)
        return;
    keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;
    // The atoms the framework reads only if they exist, as a window manager would have made them.
    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
    for (const char* name : names)
        XInternAtom (keeper, name, False);
    XSync (keeper, False);
}
} // namespace lumbrant::snapshot
