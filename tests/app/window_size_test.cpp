#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabBar>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

class WindowSizeTest : public MainWindowTest {};

// Made as small as the user can make it, the main window still shows every button and tab whole,
// in both languages (the Chinese texts have other widths).
TEST_F(WindowSizeTest, AtItsLeastSizeNoButtonOrTabTextIsCut) {
    for (const char* radio : {"1028", "1027"}) {
        SCOPED_TRACE(radio);
        QTest::mouseClick(Control(radio), Qt::LeftButton);
        // The layouts take the new texts' sizes one level per pass, the window's last.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            window_->resize(1, 1);
            QCoreApplication::processEvents();
            return window_->size() == window_->minimumSize();
        }));
        for (const QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        const QTabBar* tabs = Tabs()->tabBar();
        EXPECT_GE(tabs->width(), tabs->sizeHint().width());
    }
}

}  // namespace
}  // namespace tarsel::test
