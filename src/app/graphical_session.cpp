#include "app/graphical_session.h"

namespace tarsel {

bool GraphicalSessionMissing(WindowSystem system, const DisplayFacts& facts) {
    if (system != WindowSystem::XOrWayland) return false;
    return !(facts.platformOption || facts.displayOption || facts.qpaPlatformSet ||
             facts.displaySet || facts.waylandDisplaySet);
}

DisplayFacts GatherDisplayFacts(bool platformOption, bool displayOption) {
    DisplayFacts facts;
    facts.platformOption = platformOption;
    facts.displayOption = displayOption;
    facts.qpaPlatformSet = EnvironmentPath("QT_QPA_PLATFORM").has_value();
    facts.displaySet = EnvironmentPath("DISPLAY").has_value();
    facts.waylandDisplaySet = EnvironmentPath("WAYLAND_DISPLAY").has_value();
    return facts;
}

}  // namespace tarsel
