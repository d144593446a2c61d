#include "sim/panel/window_placement.h"

#include <gtest/gtest.h>

namespace tarsel::sim {
namespace {

// Frame sizes as the windows have them at start under a window manager with thin borders, and
// the least each can be made without cutting a control.
constexpr QSize kMain(982, 725);
constexpr QSize kMainMinimum(753, 260);
constexpr QSize kPanel(602, 585);
constexpr QSize kPanelMinimum(413, 480);

TEST(WindowPlacementTest, BesideBelowOrCascadedAndAlwaysOnTheScreen) {
    const struct {
        const char* screen;
        QRect available;
        QPoint mainAt;
        QRect main;
        QRect panel;
        bool overlapExpected;
    } cases[] = {
        // Both fit side by side once the panel gives up a little width; the pair is centred.
        {"1600x1000",
         {0, 0, 1600, 1000},
         {310, 150},
         {4, 150, 982, 725},
         {994, 150, 602, 585},
         false},
        // The panel at its least width and the main window narrower, still above its minimum; the
        // main window moved up so that its bottom stays on the screen.
        {"1280x800", {0, 0, 1280, 800}, {310, 150}, {0, 75, 859, 725}, {867, 75, 413, 585}, false},
        // Too narrow to stand side by side: below, the main window at the top and lower.
        {"1024x768", {0, 0, 1024, 768}, {20, 30}, {20, 0, 982, 280}, {20, 288, 602, 480}, false},
        {"portrait 900x1600",
         {0, 0, 900, 1600},
         {0, 0},
         {0, 0, 900, 725},
         {0, 733, 602, 585},
         false},
        // A second monitor right of the first, with a panel bar along its top.
        {"second monitor",
         {1920, 30, 1600, 970},
         {2000, 100},
         {1924, 100, 982, 725},
         {2914, 100, 602, 585},
         false},
        // Smaller than both windows' least sizes together: cascaded, both title bars in reach.
        {"800x600", {0, 0, 800, 600}, {0, 0}, {0, 0, 800, 600}, {32, 15, 602, 585}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowPlacement placed = PlaceBesideMainWindow(c.available, QRect(c.mainAt, kMain),
                                                             kMainMinimum, kPanel, kPanelMinimum);
        EXPECT_EQ(placed.mainWindow, c.main);
        EXPECT_EQ(placed.panel, c.panel);
        EXPECT_TRUE(c.available.contains(placed.mainWindow));
        EXPECT_TRUE(c.available.contains(placed.panel));
        EXPECT_EQ(placed.mainWindow.intersects(placed.panel), c.overlapExpected);
    }
}

TEST(WindowPlacementTest, NeverNarrowerThanTheLeastSizes) {
    // A main window whose least width leaves no room beside it on 1280 pixels goes below.
    const WindowPlacement placed = PlaceBesideMainWindow(
        QRect(0, 0, 1280, 1024), QRect(0, 0, 982, 500), QSize(900, 400), kPanel, kPanelMinimum);
    EXPECT_EQ(placed.mainWindow, QRect(0, 0, 982, 500));
    EXPECT_EQ(placed.panel, QRect(0, 508, 602, 516));
}

}  // namespace
}  // namespace tarsel::sim
