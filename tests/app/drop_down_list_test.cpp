#include "app/drop_down_list.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QStandardItemModel>
#include <QStringList>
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
        if (ours.list->minimumContentsLength() == 0) {
            // Qt's least size is the same measurement as its size hint, taken apart.
            EXPECT_EQ(ours.list->minimumSizeHint(), qt.list->sizeHint());
        } else {
            EXPECT_EQ(ours.list->minimumSizeHint(), qt.list->minimumSizeHint());
        }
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

// A least size taken from the size hint follows it after a change of font (Qt's own least size
// would stay as it was measured before).
TEST(DropDownListTest, LeastSizeFollowsTheSizeHintAfterAFontChange) {
    DropDownList list;
    list.addItems(Numbers(0, 255));
    const QSize before = list.minimumSizeHint();
    QFont larger = list.font();
    larger.setPixelSize(3 * list.fontMetrics().height());
    list.setFont(larger);
    EXPECT_EQ(list.minimumSizeHint(), list.sizeHint());
    EXPECT_GT(list.minimumSizeHint().width(), before.width());
}

}  // namespace
}  // namespace tarsel
