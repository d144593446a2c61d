#include "sim/panel/window_placement.h"

#include <algorithm>

namespace tarsel::sim {
namespace {

constexpr int kGap = 8;           // between the two windows
constexpr int kCascadeStep = 32;  // about one title bar down and across

// The rectangle moved into the area as far as it goes, and cut to the area's size if larger.
QRect KeptInside(QRect rect, const QRect& area) {
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.left() + area.width() - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.top() + area.height() - rect.height()));
    return rect;
}

}  // namespace

WindowPlacement PlaceBesideMainWindow(const QRect& available, const QRect& mainWindow,
                                      const QSize& mainMinimum, const QSize& panel,
                                      const QSize& panelMinimum) {
    // A main window larger than the screen is made to fit first, as far as its minimum allows.
    QRect main = mainWindow;
    main.setSize(mainWindow.size().boundedTo(available.size()).expandedTo(mainMinimum));
    main = KeptInside(main, available);

    // Beside it: the panel gives up width first, then the main window, each down to its minimum.
    const int besideHeight = std::min(panel.height(), available.height());
    int besideWidth = std::min(panel.width(), available.width() - kGap - main.width());
    int mainWidth = main.width();
    if (besideWidth < panelMinimum.width()) {
        besideWidth = panelMinimum.width();
        mainWidth = available.width() - kGap - besideWidth;
    }
    if (mainWidth >= mainMinimum.width() && besideHeight >= panelMinimum.height()) {
        const int left =
            available.left() + (available.width() - (mainWidth + kGap + besideWidth)) / 2;
        const QRect placedMain(left, main.top(), mainWidth, main.height());
        const QRect placedPanel(left + mainWidth + kGap, main.top(), besideWidth, besideHeight);
        return {placedMain, KeptInside(placedPanel, available)};
    }

    // Below it, the main window at the top of the screen: the same, in height.
    const int belowWidth = std::min(panel.width(), available.width());
    int belowHeight = std::min(panel.height(), available.height() - kGap - main.height());
    int mainHeight = main.height();
    if (belowHeight < panelMinimum.height()) {
        belowHeight = panelMinimum.height();
        mainHeight = available.height() - kGap - belowHeight;
    }
    if (mainHeight >= mainMinimum.height() && belowWidth >= panelMinimum.width()) {
        const QRect placedMain(main.left(), available.top(), main.width(), mainHeight);
        const QRect placedPanel(main.left(), available.top() + mainHeight + kGap, belowWidth,
                                belowHeight);
        return {placedMain, KeptInside(placedPanel, available)};
    }

    // The screen cannot show both apart.
    const QRect cascaded(main.topLeft() + QPoint(kCascadeStep, kCascadeStep), panel);
    return {main, KeptInside(cascaded, available)};
}

}  // namespace tarsel::sim
