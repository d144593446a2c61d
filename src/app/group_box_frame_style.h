#pragma once

#include <QProxyStyle>

namespace tarsel {

// The Fusion style with its group-box frame drawn from an image held in memory. Fusion reads the
// frame's image from its resources on every paint of every group box, and the first read loads
// the image-format plugins: on the first page, with its many group boxes, that took a good part
// of the first frame. The image here is the same frame's corners and one row and column of its
// edges, pixel for pixel, so the frame looks exactly as Fusion draws it.
class GroupBoxFrameStyle : public QProxyStyle {
  public:
    GroupBoxFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

    // Installs the style as the application's when the application's style is Fusion; any other
    // style (chosen by the desktop or with -style) is left as it is.
    static void UseForApplicationWhenFusion();
};

}  // namespace tarsel
