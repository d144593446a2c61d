/*
 * Checks that a label shows each change at once, that colour values reach the palette and the
 * painted pixels, and that font height and weight edits build on one another. The fixture shows a
 * real window and waits until it is exposed, because Qt sends no paint events to a widget that is
 * not visible. An event filter on the label counts paints, so a test can tell a repaint inside a
 * call from one left to the event loop.
 */
#include "app/clabel.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QEvent>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace tarsel {
namespace {

// Counts paint events and passes them on: the base eventFilter returns false, so the label still
// receives the event and draws itself.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

bool HasPixel(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only red, green and blue have to match.
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
        }
    }
    return false;
}

class CLabelTest : public ::testing::Test {
  protected:
    CLabelTest() {
        // The window is the parent and deletes the label, so label_ must not be deleted here.
        label_ = new CLabel(QStringLiteral("the status of device"), &window_);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(label_);
        window_.resize(300, 60);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    CLabel* label_;
};

struct Change {
    const char* name;
    std::function<void(CLabel&)> apply;
};

TEST_F(CLabelTest, EveryChangeIsDrawnBeforeItReturns) {
    const Change changes[] = {
        {"colour", [](CLabel& label) { label.ChangeTextColour(kSuccessColour); }},
        {"height", [](CLabel& label) { label.ChangeFontHeight(-20); }},
        {"weight", [](CLabel& label) { label.ChangeFontWeight(700); }},
        {"height and weight", [](CLabel& label) { label.ChangeFont(-18, 400); }},
        {"text", [](CLabel& label) { label.SetTextNow(QStringLiteral("Connect CardReader")); }},
    };
    PaintCounter counter;
    label_->installEventFilter(&counter);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Paints still pending from the show or the previous change are delivered first; otherwise
        // they could be counted for this change.
        QCoreApplication::processEvents();
        counter.paints = 0;
        change.apply(*label_);
        // No event loop ran in between: the paint happened inside the call.
        EXPECT_GT(counter.paints, 0);
    }
}

TEST_F(CLabelTest, TextIsDrawnInTheColourValue) {
    struct Case {
        ColourValue colour;
        QColor expected;
    };
    // Red sits in the lowest byte of a colour value: 200 is 0x0000C8, so red 200, while 0xC80000
    // is blue 200.
    for (const Case& c : {Case{200, QColor(200, 0, 0)}, Case{0xC80000, QColor(0, 0, 200)},
                          Case{0, QColor(0, 0, 0)}}) {
        SCOPED_TRACE(c.colour);
        label_->ChangeFontWeight(700);
        label_->ChangeTextColour(c.colour);
        EXPECT_EQ(label_->TextColour(), c.colour);
        EXPECT_EQ(label_->palette().color(QPalette::WindowText), c.expected);
        EXPECT_TRUE(HasPixel(label_->grab().toImage(), c.expected.rgb()));
    }
}

TEST_F(CLabelTest, HeightAndWeightEditTheSameFontDescription) {
    // A negative height is a size in pixels without its sign: -14 gives a pixel size of 14.
    label_->ChangeFontHeight(-14);
    label_->ChangeFontWeight(700);
    EXPECT_EQ(label_->font().pixelSize(), 14);
    EXPECT_EQ(label_->font().weight(), QFont::Bold);

    label_->ChangeFontHeight(-16);
    EXPECT_EQ(label_->font().pixelSize(), 16);
    EXPECT_EQ(label_->font().weight(), QFont::Bold);

    label_->ChangeFontWeight(400);
    EXPECT_EQ(label_->font().pixelSize(), 16);
    EXPECT_EQ(label_->font().weight(), QFont::Normal);

    // Both in one step, as the two one after the other; each keeps the rest of the description.
    label_->ChangeFont(12, 0);
    // A positive 12 also ends as 12 pixels, and weight 0 reads back as Normal.
    EXPECT_EQ(label_->font().pixelSize(), 12);
    EXPECT_EQ(label_->font().weight(), QFont::Normal);
    label_->ChangeFont(-20, 2000);
    EXPECT_EQ(label_->font().pixelSize(), 20);
    // Weights above the top of Qt's range are clamped: 2000 becomes 1000.
    EXPECT_EQ(label_->font().weight(), 1000);
    label_->ChangeFontWeight(700);
    EXPECT_EQ(label_->font().pixelSize(), 20);
    label_->ChangeFont(0, 700);
    // Height 0 drops the earlier 20 pixels and falls back to the application font's point size,
    // while the weight is still applied.
    EXPECT_EQ(label_->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(label_->font().weight(), QFont::Bold);
}

}  // namespace
}  // namespace tarsel
