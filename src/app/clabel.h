#pragma once

#include <QFont>
#include <QLabel>

#include "app/colours.h"

namespace tarsel {

// A label whose text colour and font the program changes at run time. Every change is drawn
// before the call returns, so a status colour is already visible while the user-interface thread
// goes on into a blocking reader exchange or a modal message box.
//
// The text is drawn over the parent's background (no box of its own), which keeps the labels
// tidy on the grey pages.
class CLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CLabel(QWidget* parent = nullptr);
    explicit CLabel(const QString& text, QWidget* parent = nullptr);

    // colour: red in the low byte, green in the second, blue in the third.
    void ChangeTextColour(ColourValue colour);
    // height: a negative value is the character height in pixels; a positive one the cell height
    // (taken as the pixel size here); 0 keeps the default size.
    void ChangeFontHeight(int height);
    // weight on the 1..1000 scale, 700 is bold; 0 means the normal weight.
    void ChangeFontWeight(int weight);
    // Both at once: the label takes its new font in one step, so no font of the height with the
    // earlier weight is ever loaded (a font is loaded when a label is given it, a few hundred
    // microseconds each).
    void ChangeFont(int height, int weight);
    // Sets the text and draws it before returning, like the changes above: a status text set
    // just before a blocking exchange is on screen while the exchange runs.
    void SetTextNow(const QString& text);

    ColourValue TextColour() const { return textColour_; }

  private:
    void DescribeHeight(int height);
    void DescribeWeight(int weight);
    void ApplyFontDescription();
    void RedrawNow();

    ColourValue textColour_;
    // Height and weight edits both go to this one description, so a later weight change keeps
    // an earlier height and vice versa.
    QFont fontDescription_;
};

}  // namespace tarsel
