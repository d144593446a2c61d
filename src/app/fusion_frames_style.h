#pragma once

#include <QProxyStyle>

namespace tarsel {

// The Fusion style with the frames of group boxes and of the tab control drawn the quick way, to
// the same pixels; the first page has many group boxes, and their frames took half of painting
// its first frame.
// - A group box's frame comes from an image held in memory: Fusion reads the frame's image from
//   its resources on every paint, and the first read loads the image-format plugins. The image
//   here is the same frame's corners and one row and column of its edges, pixel for pixel, and
//   what Fusion stretches of it is drawn unstretched.
// - Tall parts of both frames are drawn in bands of rows short enough for Qt's painter to draw
//   them at once, instead of handing them to its thread pool and waiting.
class FusionFramesStyle : public QProxyStyle {
  public:
    FusionFramesStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

    // Installs the style as the application's when the application's style is Fusion; any other
    // style (chosen by the desktop or with -style) is left as it is.
    static void UseForApplicationWhenFusion();

  private:
    void DrawTabWidgetFrameInBands(const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const;
};

}  // namespace tarsel
