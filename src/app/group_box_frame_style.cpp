#include "app/group_box_frame_style.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <array>
#include <cstdint>

namespace tarsel {

namespace {

constexpr const char* kFusion = "fusion";

// Fusion's group-box frame image: its 6-pixel corners with one row and one column of its edges
// between them (the edges and the inside are the same all along, so Fusion's stretching of them
// gives the same pixels from this image as from its own). ARGB, row by row.
constexpr int kFrameImageSide = 13;
constexpr int kFrameMargin = 6;
// clang-format off
constexpr std::array<std::uint32_t, kFrameImageSide * kFrameImageSide> kFramePixels = {
    0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff,
    0x00ffffff, 0x0d272727, 0x345d5d5d, 0x346c6c6c, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x346c6c6c, 0x37666666, 0x0c151515,
    0x00ffffff, 0x39626262, 0x1f5a5a5a, 0x0a000000, 0x08000000, 0x07000000, 0x07000000, 0x07000000, 0x07000000, 0x08000000, 0x0a000000, 0x1e5e5e5e, 0x355b5b5b,
    0x00ffffff, 0x346c6c6c, 0x09000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x09000000, 0x346c6c6c,
    0x00ffffff, 0x32757575, 0x08000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x08000000, 0x32757575,
    0x00ffffff, 0x32757575, 0x07000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x07000000, 0x32757575,
    0x00ffffff, 0x32757575, 0x07000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x07000000, 0x32757575,
    0x00ffffff, 0x32757575, 0x07000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x07000000, 0x32757575,
    0x00ffffff, 0x32757575, 0x07000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x07000000, 0x32757575,
    0x00ffffff, 0x32757575, 0x08000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x08000000, 0x32757575,
    0x00ffffff, 0x346c6c6c, 0x09000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x03000000, 0x09000000, 0x346c6c6c,
    0x00ffffff, 0x355b5b5b, 0x1e5e5e5e, 0x0a000000, 0x08000000, 0x07000000, 0x07000000, 0x07000000, 0x07000000, 0x08000000, 0x0a000000, 0x1f5a5a5a, 0x39626262,
    0x00ffffff, 0x0c151515, 0x37666666, 0x346c6c6c, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x32757575, 0x346c6c6c, 0x345d5d5d, 0x0d272727,
};
// clang-format on

// Fusion sets a group box's frame this far below its title line (or its top, without one).
constexpr int kTopMarginBelowTitle = 3;

const QPixmap& FramePixmap() {
    static const QPixmap pixmap = QPixmap::fromImage(
        QImage(reinterpret_cast<const uchar*>(kFramePixels.data()), kFrameImageSide,
               kFrameImageSide, kFrameImageSide * 4, QImage::Format_ARGB32));
    return pixmap;
}

}  // namespace

GroupBoxFrameStyle::GroupBoxFrameStyle() : QProxyStyle(QString::fromLatin1(kFusion)) {}

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Where Fusion puts the frame: below the title line (at least an indicator's height), or just
    // below the top for a box with neither a title nor a check box.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const bool titleLine = box == nullptr || box->isCheckable() || !box->title().isEmpty();
    const int topMargin = titleLine ? qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                           option->fontMetrics.height()) +
                                          kTopMarginBelowTitle
                                    : kTopMarginBelowTitle;
    const QRect frame = option->rect.adjusted(0, topMargin, 0, 0);
    qDrawBorderPixmap(painter, frame,
                      QMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin),
                      FramePixmap());
}

void GroupBoxFrameStyle::UseForApplicationWhenFusion() {
    if (QApplication::style()->name().compare(QLatin1String(kFusion), Qt::CaseInsensitive) != 0) {
        return;
    }
    QApplication::setStyle(new GroupBoxFrameStyle);
}

}  // namespace tarsel
