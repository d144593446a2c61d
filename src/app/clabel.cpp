#include "app/clabel.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

namespace tarsel {

namespace {
constexpr int kLightestWeight = 1;
constexpr int kHeaviestWeight = 1000;
}  // namespace

CLabel::CLabel(QWidget* parent) : CLabel(QString(), parent) {}

// Colour and font start from the current palette and the application font, so TextColour() has a
// value before any change.
CLabel::CLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent),
      textColour_(FromQColor(palette().color(QPalette::WindowText))),
      fontDescription_(QApplication::font()) {}

void CLabel::ChangeTextColour(ColourValue colour) {
    textColour_ = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ToQColor(colour));
    setPalette(colours);
    RedrawNow();
}

void CLabel::ChangeFontHeight(int height) {
    DescribeHeight(height);
    ApplyFontDescription();
    RedrawNow();
}

void CLabel::ChangeFontWeight(int weight) {
    DescribeWeight(weight);
    ApplyFontDescription();
    RedrawNow();
}

void CLabel::ChangeFont(int height, int weight) {
    DescribeHeight(height);
    DescribeWeight(weight);
    ApplyFontDescription();
    RedrawNow();
}

void CLabel::DescribeHeight(int height) {
    if (height == 0) {
        fontDescription_.setPointSizeF(QApplication::font().pointSizeF());
    } else {
        fontDescription_.setPixelSize(height < 0 ? -height : height);
    }
}

void CLabel::DescribeWeight(int weight) {
    const int qtWeight = weight == 0 ? static_cast<int>(QFont::Normal)
                                     : std::clamp(weight, kLightestWeight, kHeaviestWeight);
    fontDescription_.setWeight(static_cast<QFont::Weight>(qtWeight));
}

void CLabel::SetTextNow(const QString& text) {
    setText(text);
    RedrawNow();
}

void CLabel::ApplyFontDescription() {
    setFont(fontDescription_);
}

void CLabel::RedrawNow() {
    // repaint() paints before returning (update() would wait for the event loop, which a
    // blocking exchange or a message box about to open would hold up).
    repaint();
}

}  // namespace tarsel
