#include "sim/panel/virtual_reader_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <memory>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

std::string Describe(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QSize least = window.minimumSizeHint();
    return QStringLiteral("frame %1,%2 %3x%4, least %5x%6")
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(least.width()).arg(least.height())
        .toStdString();
}

class VirtualReaderWindowTest : public MainWindowTest {
  protected:
    QString PanelSwipeText() const {
        return panel_->findChild<QPushButton*>(sim::SimPanel::kSwipe)->text();
    }

    std::unique_ptr<sim::SimPanel> panel_ =
        sim::OpenVirtualReaderWindow(*window_, sim_, kReaderPath);
};

TEST_F(VirtualReaderWindowTest, StandsBesideTheMainWindowOnALaptopScreen) {
    const QRect screen = window_->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 800));
    // Placed once it is on the screen: apart from the main window, both whole on the screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window_->frameGeometry().intersects(panel_->frameGeometry()); }, kWaitMs))
        << "main window: " << Describe(*window_) << "; Virtual reader: " << Describe(*panel_);
    EXPECT_NE(panel_->frameGeometry(), panel_->geometry()) << "the screen gives windows frames";
    EXPECT_TRUE(screen.contains(window_->frameGeometry()));
    EXPECT_TRUE(screen.contains(panel_->frameGeometry()));
    EXPECT_GT(panel_->frameGeometry().left(), window_->frameGeometry().right());
    EXPECT_GE(window_->width(), window_->minimumSizeHint().width());
    EXPECT_GE(panel_->width(), panel_->minimumSizeHint().width());
}

TEST_F(VirtualReaderWindowTest, FollowsTheMainWindowsLanguage) {
    EXPECT_EQ(panel_->windowTitle().toStdString(), "Virtual reader");
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    EXPECT_EQ(panel_->windowTitle().toStdString(), "虚拟读卡器");
    EXPECT_EQ(PanelSwipeText().toStdString(), "刷卡");

    // A window opened while the main window is in Chinese starts in Chinese.
    const auto second = sim::OpenVirtualReaderWindow(*window_, sim_, kReaderPath);
    EXPECT_EQ(second->windowTitle().toStdString(), "虚拟读卡器");

    QTest::mouseClick(Control("1028"), Qt::LeftButton);
    EXPECT_EQ(panel_->windowTitle().toStdString(), "Virtual reader");
    EXPECT_EQ(PanelSwipeText().toStdString(), "Swipe card");
    EXPECT_EQ(second->windowTitle().toStdString(), "Virtual reader");
}

}  // namespace
}  // namespace tarsel::test
