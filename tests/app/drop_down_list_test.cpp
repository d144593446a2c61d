#include "app/drop_down_list.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>

namespace tarsel {
namespace {

QStringList Numbers(int first, int last) {
    QStringList items;
    for (int number = first; number <= last; ++number) items << QString::number(number);
    return items;
}

// The list's sizes are Qt's own for the same list, measured once instead of twice.
TEST(DropDownListTest, HasTheSizesOfQtsListWithTheSameItems) {
    struct Case {
        const char* name;
        QStringList items;
        int minimumContentsLength;
    };
    const Case cases[] = {
        {"every number of a setting", Numbers(0, 255), 0},
        {"words of different widths", {"Enter", "Tab", "Sel-define", "null"}, 0},
        {"Chinese items", {"主动模式", "命令模式"}, 0},
        {"no items", {}, 0},
        {"a minimum contents length", {"1", "2"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox qtList;
        DropDownList list;
        for (QComboBox* box : {&qtList, static_cast<QComboBox*>(&list)}) {
            box->addItems(c.items);
            box->setMinimumContentsLength(c.minimumContentsLength);
        }
        EXPECT_EQ(list.sizeHint(), qtList.sizeHint());
        EXPECT_EQ(list.minimumSizeHint(), qtList.minimumSizeHint());
    }
}

// Qt keeps a list's least size from before a change of font; here it follows the size hint.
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
