#pragma once

#include "platform/system.h"

namespace tarsel {

// What tells whether the program has a screen to open its window on.
struct DisplayFacts {
    bool platformOption = false;     // -platform given: Qt is told which window system to use
    bool displayOption = false;      // -display given: the X display to use
    bool qpaPlatformSet = false;     // QT_QPA_PLATFORM set (offscreen, vnc, … chosen on purpose)
    bool displaySet = false;         // DISPLAY set
    bool waylandDisplaySet = false;  // WAYLAND_DISPLAY set
};

// Whether the program must stop before any window because no graphical session is there. Only
// an X11 or Wayland system can be without one (over SSH, on a console): Qt would then end the
// process with an abort. A system with its own window manager always has its desktop.
bool GraphicalSessionMissing(WindowSystem system, const DisplayFacts& facts);

// The facts of this process: its options and its environment.
DisplayFacts GatherDisplayFacts(bool platformOption, bool displayOption);

}  // namespace tarsel
