#pragma once

#include <QRect>
#include <QSize>

namespace tarsel::sim {

// Frame rectangles (title bar and borders included) of the main window and the Virtual reader
// window.
struct WindowPlacement {
    QRect mainWindow;
    QRect panel;
};

// Where the Virtual reader window goes next to the main window on a screen's available area,
// from both windows' real frame sizes and the least each can be made:
// - beside the main window (to its right) when both fit side by side, the panel and then the main
//   window made narrower down to their minimum widths where that makes them fit;
// - otherwise below it, the main window moved to the top of the screen;
// - otherwise, on a screen too small for both, cascaded: the panel one title bar down and to the
//   right of the main window's corner, so both title bars stay in reach.
// Neither window ever reaches past the available area; only the cascade overlaps the main window.
WindowPlacement PlaceBesideMainWindow(const QRect& available, const QRect& mainWindow,
                                      const QSize& mainMinimum, const QSize& panel,
                                      const QSize& panelMinimum);

}  // namespace tarsel::sim
