#include "app/fusion_frames_style.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

namespace tarsel {
namespace {

// Every kind of group box the frame is drawn for, on a tab page as in the main window: with a
// title, without one (its frame starts higher), with a check box, nested in another, and taller
// than the rows Qt's painter blends in one go; the tab control's pane is taller than that too.
std::unique_ptr<QWidget> GroupBoxesOnATabPage(QStyle* style) {
    auto tabs = std::make_unique<QTabWidget>();
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Page"));
    auto* row = new QHBoxLayout(page);
    auto* titled = new QGroupBox(QStringLiteral("Titled"));
    auto* titledLayout = new QVBoxLayout(titled);
    titledLayout->addWidget(new QLabel(QStringLiteral("text")));
    auto* nested = new QGroupBox(QStringLiteral("Nested"));
    (new QVBoxLayout(nested))->addWidget(new QCheckBox(QStringLiteral("check")));
    titledLayout->addWidget(nested);
    row->addWidget(titled);
    auto* untitled = new QGroupBox;
    untitled->setObjectName(QStringLiteral("untitled"));
    (new QVBoxLayout(untitled))->addWidget(new QLabel(QStringLiteral("untitled")));
    row->addWidget(untitled);
    auto* checkable = new QGroupBox(QStringLiteral("Checkable"));
    checkable->setCheckable(true);
    (new QVBoxLayout(checkable))->addWidget(new QLabel(QStringLiteral("checkable")));
    row->addWidget(checkable);
    auto* tall = new QGroupBox(QStringLiteral("Tall"));
    tall->setMinimumHeight(400);
    row->addWidget(tall);
    // A widget's own style does not pass to its children: every widget is given it.
    tabs->setStyle(style);
    for (QWidget* child : tabs->findChildren<QWidget*>()) child->setStyle(style);
    tabs->resize(700, 500);
    return tabs;
}

QImage Shown(QWidget& widget) {
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    return widget.grab().toImage();
}

// The widget drawn into an image with two image pixels to each of its own (a screen scaled to
// 200 %), where the frame's image is stretched in every part.
QImage ShownAtTwiceTheScale(QWidget& widget) {
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Pixels whose colour differs from the expected one by more than the given levels in a channel.
int DifferingPixels(const QImage& actual, const QImage& expected, int tolerance) {
    EXPECT_EQ(actual.size(), expected.size());
    if (actual.size() != expected.size()) return -1;
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) > tolerance ||
                std::abs(qGreen(a) - qGreen(e)) > tolerance ||
                std::abs(qBlue(a) - qBlue(e)) > tolerance ||
                std::abs(qAlpha(a) - qAlpha(e)) > tolerance) {
                ++differing;
            }
        }
    }
    return differing;
}

TEST(FusionFramesStyleTest, DrawsEveryGroupBoxAndTheTabPaneAsFusion) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_NE(fusion, nullptr);
    FusionFramesStyle frameStyle;
    const auto asFusion = GroupBoxesOnATabPage(fusion.get());
    const auto asFrameStyle = GroupBoxesOnATabPage(&frameStyle);
    const QImage expected = Shown(*asFusion);
    const QImage actual = Shown(*asFrameStyle);

    // Where one pixel of the frame's image is one pixel of the screen, the frame is filled line by
    // line; Fusion stretches its image, which leaves the seams between the stretched parts one
    // level lighter here and there. Nothing else may differ.
    EXPECT_EQ(DifferingPixels(actual, expected, 1), 0);
    // Scaled, the frame is Fusion's own drawing of the image.
    EXPECT_EQ(
        DifferingPixels(ShownAtTwiceTheScale(*asFrameStyle), ShownAtTwiceTheScale(*asFusion), 0),
        0);

    // The frames are there to compare: the untitled box's left edge, halfway down, is darker than
    // the page just outside it.
    const auto* untitled = asFusion->findChild<QGroupBox*>(QStringLiteral("untitled"));
    ASSERT_NE(untitled, nullptr);
    ASSERT_TRUE(untitled->title().isEmpty());
    const QPoint middleLeft = untitled->mapTo(asFusion.get(), QPoint(0, untitled->height() / 2));
    EXPECT_LT(qGray(expected.pixel(middleLeft + QPoint(1, 0))),
              qGray(expected.pixel(middleLeft + QPoint(-2, 0))));
}

}  // namespace
}  // namespace tarsel
