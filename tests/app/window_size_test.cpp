#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLayout>
#include <QTabBar>
#include <string>
#include <utility>
#include <vector>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

class WindowSizeTest : public MainWindowTest {
  protected:
    bool ShrinkToLeastSize() { return test::ShrinkToLeastSize(*window_); }

    bool ResizeTo(QSize size) {
        int passes = 0;
        return QTest::qWaitFor([&] {
            window_->resize(size);
            QCoreApplication::processEvents();
            return ++passes >= 5 && window_->size() == size;
        });
    }
};

// Made as small as the user can make it, the main window still shows every button and tab whole,
// in both languages (the Chinese texts have other widths).
TEST_F(WindowSizeTest, AtItsLeastSizeNoButtonOrTabTextIsCut) {
    for (const char* radio : {"1028", "1027"}) {
        SCOPED_TRACE(radio);
        QTest::mouseClick(Control(radio), Qt::LeftButton);
        ASSERT_TRUE(ShrinkToLeastSize());
        for (const QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        const QTabBar* tabs = Tabs()->tabBar();
        EXPECT_GE(tabs->width(), tabs->sizeHint().width());
    }
}

// True when a layout of the widget's parent places it (directly or in a nested layout): the
// parts of a composite control (a list's scroll bars, a tab control's bar) are placed by their
// control instead.
bool PlacedByALayout(const QLayout* layout, const QWidget* widget) {
    if (layout == nullptr) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (PlacedByALayout(item->layout(), widget)) return true;
    }
    return false;
}

// The least size a layout gives the widget, as Qt's layouts work it out: the size hint where
// the policy does not let it shrink, else the minimum size hint; an explicit minimum instead;
// a height that depends on the width at least that height.
QSize LeastLaidOutSize(const QWidget* widget) {
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minimumHint = widget->minimumSizeHint();
    const auto least = [](QSizePolicy::Policy direction, int hinted, int minimumHinted) {
        if (direction == QSizePolicy::Ignored) return 0;
        if (direction & QSizePolicy::ShrinkFlag) return minimumHinted;
        return std::max(hinted, minimumHinted);
    };
    QSize size(least(policy.horizontalPolicy(), hint.width(), minimumHint.width()),
               least(policy.verticalPolicy(), hint.height(), minimumHint.height()));
    if (widget->minimumWidth() > 0) size.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0) size.setHeight(widget->minimumHeight());
    if (widget->hasHeightForWidth()) {
        size.setHeight(std::max(size.height(), widget->heightForWidth(widget->width())));
    }
    return size.boundedTo(widget->maximumSize());
}

// Every visible control of the window and of the page shown that a layout placed smaller than it
// needs, with its ID (or class), its size and the size it needs.
std::vector<std::string> SqueezedControls(const QWidget* window) {
    std::vector<std::string> squeezed;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->parentWidget() == nullptr) continue;
        if (!PlacedByALayout(widget->parentWidget()->layout(), widget)) continue;
        const QSize least = LeastLaidOutSize(widget);
        if (widget->width() >= least.width() && widget->height() >= least.height()) continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        squeezed.push_back(QStringLiteral("%1 %2x%3 < %4x%5")
                               .arg(name)
                               .arg(widget->width())
                               .arg(widget->height())
                               .arg(least.width())
                               .arg(least.height())
                               .toStdString());
    }
    return squeezed;
}

// At the least size and at 1280x800, in both languages, every page's controls get at least the
// room their layouts promise them: nothing is squeezed below its size hint (or minimum size hint,
// where its policy lets it shrink to that), a wrapping label included.
// The iButton page is checked with no number shown and with the longest number a reader can
// send, which wraps over several lines.
TEST_F(WindowSizeTest, NoControlOfAnyPageIsSqueezedAtTheLeastSizeOrAt1280x800) {
    const std::vector<std::uint8_t> longest(kIButtonDataSize, 0xA5);
    for (const bool numberShown : {false, true}) {
        if (numberShown) {
            window_->IButtonPage()->ShowIButtonNumber(static_cast<std::uint8_t>(longest.size()),
                                                      longest);
        }
        for (const char* radio : {"1028", "1027"}) {
            QTest::mouseClick(Control(radio), Qt::LeftButton);
            for (int tab = 0; tab < kPageCount; ++tab) {
                Tabs()->setCurrentIndex(tab);
                for (const bool least : {true, false}) {
                    SCOPED_TRACE(std::string(radio) + " tab " + std::to_string(tab) +
                                 (least ? " least size" : " 1280x800") +
                                 (numberShown ? ", longest iButton number shown" : ""));
                    ASSERT_TRUE(least ? ShrinkToLeastSize() : ResizeTo(QSize(1280, 800)));
                    EXPECT_EQ(SqueezedControls(window_.get()), std::vector<std::string>{});
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarsel::test
