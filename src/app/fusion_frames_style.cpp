#include "app/fusion_frames_style.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <algorithm>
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

QColor FramePixel(int x, int y) {
    return QColor::fromRgba(kFramePixels[static_cast<std::size_t>(y * kFrameImageSide + x)]);
}

// Qt's raster painter hands every fill or blend of more than 95 rows to the global thread pool in
// pieces of 64 rows and waits for them all; for a frame's thin sides and faint inside that
// hand-over costs far more than the blending. Tall parts are drawn in bands of this many rows.
constexpr int kBandRows = 64;

// Calls draw(top, rows) for each band, kBandRows rows or fewer, of the height rows from top down.
template <typename Draw>
void InBands(int top, int height, const Draw& draw) {
    for (int done = 0; done < height; done += kBandRows) {
        draw(top + done, std::min(kBandRows, height - done));
    }
}

// Whether a pixel the painter is given is one pixel of the device: drawing unstretched, or in
// bands of whole rows, gives the same pixels as Qt's own drawing only then.
bool OnePixelIsOnePixel(const QPainter* painter) {
    return painter->deviceTransform().type() <= QTransform::TxTranslate;
}

// A fully transparent colour leaves the page as it is.
void FillUnlessTransparent(QPainter* painter, const QRect& area, const QColor& colour) {
    if (colour.alpha() != 0) painter->fillRect(area, colour);
}

// One side of the frame for one band: the image's middle row across the margin's columns, from
// firstColumn on, repeated down kBandRows rows.
QPixmap SideStrip(int firstColumn) {
    QImage strip(kFrameMargin, kBandRows, QImage::Format_ARGB32);
    for (int y = 0; y < kBandRows; ++y) {
        for (int x = 0; x < kFrameMargin; ++x) {
            strip.setPixel(x, y, FramePixel(firstColumn + x, kFrameMargin).rgba());
        }
    }
    return QPixmap::fromImage(strip);
}

// The frame as qDrawBorderPixmap draws it from the image, stretched edges and inside included,
// drawn without stretching: every line of the top and bottom edges and the whole inside are one
// colour each, and each side is the same row all down, and the painter's stretching of a pixmap
// for them costs many times a fill.
void DrawFrameUnstretched(QPainter* painter, const QRect& frame) {
    const int middle = kFrameMargin;  // the image's one column and row between the corners
    const int imageFar = kFrameImageSide - kFrameMargin;  // first image column/row after the middle
    const int innerLeft = frame.left() + kFrameMargin;
    const int innerTop = frame.top() + kFrameMargin;
    const int innerWidth = frame.width() - 2 * kFrameMargin;
    const int innerHeight = frame.height() - 2 * kFrameMargin;
    const int right = frame.right() - kFrameMargin + 1;
    const int bottom = frame.bottom() - kFrameMargin + 1;

    // The top and bottom edges, a line at a time.
    for (int line = 0; line < kFrameMargin; ++line) {
        FillUnlessTransparent(painter, QRect(innerLeft, frame.top() + line, innerWidth, 1),
                              FramePixel(middle, line));
        FillUnlessTransparent(painter, QRect(innerLeft, bottom + line, innerWidth, 1),
                              FramePixel(middle, imageFar + line));
    }
    static const QPixmap leftSide = SideStrip(0);
    static const QPixmap rightSide = SideStrip(imageFar);
    const QColor inside = FramePixel(middle, middle);
    InBands(innerTop, innerHeight, [&](int top, int rows) {
        const QRect band(0, 0, kFrameMargin, rows);
        painter->drawPixmap(QPoint(frame.left(), top), leftSide, band);
        painter->drawPixmap(QPoint(right, top), rightSide, band);
        painter->fillRect(QRect(innerLeft, top, innerWidth, rows), inside);
    });

    const QPixmap& image = FramePixmap();
    const QSize corner(kFrameMargin, kFrameMargin);
    painter->drawPixmap(frame.topLeft(), image, QRect(QPoint(0, 0), corner));
    painter->drawPixmap(QPoint(right, frame.top()), image, QRect(QPoint(imageFar, 0), corner));
    painter->drawPixmap(QPoint(frame.left(), bottom), image, QRect(QPoint(0, imageFar), corner));
    painter->drawPixmap(QPoint(right, bottom), image, QRect(QPoint(imageFar, imageFar), corner));
}

}  // namespace

FusionFramesStyle::FusionFramesStyle() : QProxyStyle(QString::fromLatin1(kFusion)) {}

void FusionFramesStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameTabWidget && OnePixelIsOnePixel(painter)) {
        DrawTabWidgetFrameInBands(option, painter, widget);
        return;
    }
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
    // Unstretched drawing gives the same pixels only for a frame with room between its corners.
    if (OnePixelIsOnePixel(painter) && frame.width() > 2 * kFrameMargin &&
        frame.height() > 2 * kFrameMargin) {
        DrawFrameUnstretched(painter, frame);
        return;
    }
    qDrawBorderPixmap(painter, frame,
                      QMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin),
                      FramePixmap());
}

void FusionFramesStyle::DrawTabWidgetFrameInBands(const QStyleOption* option, QPainter* painter,
                                                  const QWidget* widget) const {
    // Fusion fills the tab control's pane and draws its outline and inner line, each as tall as
    // the pane: each went to the thread pool, in pieces. Drawn clipped to one band at a time, the
    // same drawing gives the same pixels, all on this thread.
    const QRect pane = option->rect;
    InBands(pane.top(), pane.height(), [&](int top, int rows) {
        painter->save();
        painter->setClipRect(QRect(pane.left(), top, pane.width(), rows), Qt::IntersectClip);
        QProxyStyle::drawPrimitive(PE_FrameTabWidget, option, painter, widget);
        painter->restore();
    });
}

void FusionFramesStyle::UseForApplicationWhenFusion() {
    if (QApplication::style()->name().compare(QLatin1String(kFusion), Qt::CaseInsensitive) != 0) {
        return;
    }
    QApplication::setStyle(new FusionFramesStyle);
}

}  // namespace tarsel
