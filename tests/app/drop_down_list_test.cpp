#include "app/drop_down_list.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

namespace tarsel {
namespace {

QStringList Numbers(int first, int last) {
    QStringList items;
    for (int number = first; number <= last; ++number) items << QString::number(number);
    return items;
}

// A list's items that count how often the list reads their texts: Qt reads every item's text
// each time it measures the list.
class CountingModel : public QStandardItemModel {
  public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) ++textsRead;
        return QStandardItemModel::data(index, role);
    }
    mutable int textsRead = 0;
};

// A list in a window of its own, laid out as the settings pages lay out theirs.
struct ListInAWindow {
    explicit ListInAWindow(QComboBox* shownList)
        : window(std::make_unique<QWidget>()), list(shownList) {
        (new QVBoxLayout(window.get()))->addWidget(list);
    }
    void Show() {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();  // the layout requests the first show posts
    }
    std::unique_ptr<QWidget> window;
    QComboBox* list;
};

// The sizes are Qt's own for the same list after the same steps: Qt's list beside this one, both
// taken through each sequence of fills, measurements, changes and shows.
TEST(DropDownListTest, HasTheSizesOfQtsListAfterTheSameSteps) {
    using Step = std::function<void(QComboBox&)>;
    const Step measure = [](QComboBox& list) { static_cast<void>(list.sizeHint()); };
    // As a layout measures a list: its least size and its size hint.
    const Step layOut = [](QComboBox& list) {
        static_cast<void>(list.minimumSizeHint());
        static_cast<void>(list.sizeHint());
    };
    // As a language switch gives a list its items in the other language.
    const Step otherItems = [](QComboBox& list) {
        list.clear();
        list.addItems({QStringLiteral("主动模式"), QStringLiteral("命令模式")});
    };
    const Step longerItems = [](QComboBox& list) {
        list.clear();
        list.addItems(
            {QStringLiteral("Auto Mode"), QStringLiteral("an item much longer than the numbers")});
    };
    const Step adjustToContents = [](QComboBox& list) {
        list.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    };
    const Step addLongItem = [](QComboBox& list) {
        list.addItem(QStringLiteral("an item much longer than the numbers"));
    };
    const Step relabel = [](QComboBox& list) {
        list.setItemText(0, QStringLiteral("the first item relabelled"));
    };
    const Step largerFont = [](QComboBox& list) {
        QFont font = list.font();
        font.setPixelSize(30);
        list.setFont(font);
    };
    const Step largerIcons = [](QComboBox& list) { list.setIconSize(QSize(40, 40)); };
    const Step minimumLength = [](QComboBox& list) { list.setMinimumContentsLength(20); };
    struct Case {
        const char* name;
        QStringList items;
        std::vector<Step> beforeShow;
        std::vector<Step> afterShow;
    };
    const std::vector<Case> cases = {
        {"every number of a setting, measured before the show", Numbers(0, 255), {measure}, {}},
        {"never measured before the show", Numbers(0, 255), {}, {}},
        {"words, measured before the show", {"Enter", "Tab", "Sel-define", "null"}, {measure}, {}},
        {"Chinese items", {"主动模式", "命令模式"}, {measure}, {}},
        {"no items", {}, {measure}, {}},
        {"an item added after the measurement", Numbers(0, 9), {measure, addLongItem}, {}},
        {"an item relabelled after the measurement", Numbers(0, 9), {measure, relabel}, {}},
        {"a larger font after the measurement", Numbers(0, 9), {measure, largerFont}, {}},
        {"larger icons after the measurement", Numbers(0, 9), {measure, largerIcons}, {}},
        {"a minimum contents length", Numbers(0, 9), {minimumLength, measure}, {}},
        {"an item added after the show", Numbers(0, 9), {measure}, {addLongItem}},
        {"a larger font after the show", Numbers(0, 9), {measure}, {largerFont}},
        {"laid out empty, filled before the show", {}, {layOut, longerItems}, {}},
        {"laid out, other items before the show", Numbers(0, 9), {layOut, longerItems}, {}},
        {"laid out, other items after the show", {"Enter", "Tab"}, {layOut}, {longerItems}},
        {"adjusting to its items, other items after the show",
         {"Disable buzzer", "Enable buzzer"},
         {adjustToContents, layOut},
         {otherItems}},
        {"adjusting to its items, longer items after the show",
         {"Enter", "Tab"},
         {adjustToContents, layOut},
         {longerItems}},
        {"laid out, other items and a larger font after the show",
         Numbers(0, 9),
         {layOut},
         {longerItems, largerFont}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListInAWindow qt(new QComboBox);
        ListInAWindow ours(new DropDownList);
        for (ListInAWindow* side : {&qt, &ours}) {
            side->list->addItems(c.items);
            for (const Step& step : c.beforeShow) step(*side->list);
            side->Show();
        }
        for (ListInAWindow* side : {&qt, &ours}) {
            for (const Step& step : c.afterShow) step(*side->list);
        }
        QCoreApplication::processEvents();  // the layout requests of the changes
        EXPECT_EQ(ours.list->sizeHint(), qt.list->sizeHint());
        // Qt keeps a least size as first measured until the font or style changes, even when the
        // items change meanwhile: the least size of a list laid out before its items changed is
        // that of the earlier items, and the window's layout follows it.
        EXPECT_EQ(ours.list->minimumSizeHint(), qt.list->minimumSizeHint());
        EXPECT_EQ(ours.window->minimumSizeHint(), qt.window->minimumSizeHint());
        EXPECT_EQ(ours.list->geometry(), qt.list->geometry());
    }
}

// Laid out and shown, a list of every number of a setting is measured once; Qt's list is
// measured three times (its least size, its size hint, and the size hint again at its show).
TEST(DropDownListTest, ReadsItsItemsForOneMeasurement) {
    constexpr int kItems = 256;
    const auto textsReadToShow = [&](QComboBox* list) {
        auto* items = new CountingModel(list);
        list->setModel(items);
        list->addItems(Numbers(1, kItems));
        ListInAWindow shown(list);
        items->textsRead = 0;
        shown.Show();
        return items->textsRead;
    };
    const int ours = textsReadToShow(new DropDownList);
    const int qts = textsReadToShow(new QComboBox);
    SCOPED_TRACE(testing::Message() << "texts read: " << ours << ", by Qt's list " << qts);
    EXPECT_LT(ours, 2 * kItems);
    EXPECT_GE(qts, 2 * kItems);
}

// A least size stays as first measured after a change of font, as Qt's does, and is measured
// anew after a change of style, as Qt's is.
TEST(DropDownListTest, LeastSizeChangesWithTheStyleNotWithTheFont) {
    QComboBox qt;
    DropDownList ours;
    for (QComboBox* list : {&qt, static_cast<QComboBox*>(&ours)}) list->addItems(Numbers(0, 255));
    const QSize before = ours.minimumSizeHint();
    EXPECT_EQ(before, qt.minimumSizeHint());
    for (QComboBox* list : {&qt, static_cast<QComboBox*>(&ours)}) {
        QFont larger = list->font();
        larger.setPixelSize(3 * list->fontMetrics().height());
        list->setFont(larger);
    }
    EXPECT_EQ(ours.minimumSizeHint(), before);
    EXPECT_EQ(ours.minimumSizeHint(), qt.minimumSizeHint());
    EXPECT_GT(ours.sizeHint().width(), before.width());

    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(style, nullptr);
    for (QComboBox* list : {&qt, static_cast<QComboBox*>(&ours)}) list->setStyle(style.get());
    EXPECT_EQ(ours.minimumSizeHint(), qt.minimumSizeHint());
    EXPECT_GT(ours.minimumSizeHint().width(), before.width());
    for (QComboBox* list : {&qt, static_cast<QComboBox*>(&ours)}) list->setStyle(nullptr);
}

}  // namespace
}  // namespace tarsel
