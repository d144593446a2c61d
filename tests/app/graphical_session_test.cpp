// Whether the program stops at start for want of a graphical session, decided for both kinds of
// window system whichever system the test runs on.
#include <gtest/gtest.h>

#include "app/graphical_session.h"

namespace tarsel {
namespace {

TEST(GraphicalSession, OnlyAnXOrWaylandSystemCanBeWithoutOne) {
    const DisplayFacts nothing{};
    const struct {
        const char* what;
        DisplayFacts facts;
        bool missingOnXOrWayland;
    } cases[] = {
        {"nothing set (over SSH without -X, on a text console)", nothing, true},
        {"DISPLAY", {false, false, false, true, false}, false},
        {"WAYLAND_DISPLAY", {false, false, false, false, true}, false},
        {"QT_QPA_PLATFORM (offscreen, vnc)", {false, false, true, false, false}, false},
        {"-platform", {true, false, false, false, false}, false},
        {"-display", {false, true, false, false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GraphicalSessionMissing(WindowSystem::XOrWayland, c.facts),
                  c.missingOnXOrWayland);
        // A system with its own window manager (Windows) never lacks one, whatever is set.
        EXPECT_FALSE(GraphicalSessionMissing(WindowSystem::SystemOwn, c.facts));
    }
}

}  // namespace
}  // namespace tarsel
