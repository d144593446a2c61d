#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <memory>

#include "app/controls.h"

namespace tarsel {
namespace {

// A scope with a control at its top, one in a group box, a nested scope and another window.
struct Scope {
    Scope() : window(std::make_unique<QWidget>()) {
        MarkControlScope(window.get());
        top = NamedControl(new QLabel(window.get()), "1000");
        group = NamedControl(new QGroupBox(window.get()), "1001");
        inGroup = NamedControl(new QLabel(group), "1002");
        nested = new QWidget(window.get());
        MarkControlScope(nested);
        inNested = NamedControl(new QLabel(nested), "1003");
        otherWindow = new QWidget(window.get(), Qt::Window);
        inOtherWindow = NamedControl(new QLabel(otherWindow), "1004");
    }
    std::unique_ptr<QWidget> window;
    QLabel* top;
    QGroupBox* group;
    QLabel* inGroup;
    QWidget* nested;
    QLabel* inNested;
    QWidget* otherWindow;
    QLabel* inOtherWindow;
};

QWidget* Find(const Scope& scope, const char* id) {
    return FindControl(scope.window.get(), QString::fromLatin1(id));
}

TEST(ControlLookupTest, FindsControlsOfItsScopeOnly) {
    const Scope scope;
    EXPECT_EQ(Find(scope, "1000"), scope.top);
    EXPECT_EQ(Find(scope, "1001"), scope.group);
    EXPECT_EQ(Find(scope, "1002"), scope.inGroup);
    EXPECT_EQ(Find(scope, "1003"), nullptr);
    EXPECT_EQ(Find(scope, "1004"), nullptr);
    EXPECT_EQ(FindControl(scope.nested, QStringLiteral("1003")), scope.inNested);
    EXPECT_EQ(Find(scope, "9999"), nullptr);
}

// Lookups after the scope changed find what is there now.
TEST(ControlLookupTest, FollowsControlsMadeRenamedMovedAndGone) {
    Scope scope;
    ASSERT_EQ(Find(scope, "1002"), scope.inGroup);

    auto* later = NamedControl(new QLabel(scope.group), "1005");
    EXPECT_EQ(Find(scope, "1005"), later);

    scope.inGroup->setObjectName(QStringLiteral("1006"));
    EXPECT_EQ(Find(scope, "1002"), nullptr);
    EXPECT_EQ(Find(scope, "1006"), scope.inGroup);

    scope.inGroup->setParent(scope.nested);
    EXPECT_EQ(Find(scope, "1006"), nullptr);
    scope.inGroup->setParent(scope.window.get());
    EXPECT_EQ(Find(scope, "1006"), scope.inGroup);

    delete scope.top;
    EXPECT_EQ(Find(scope, "1000"), nullptr);
    auto* again = NamedControl(new QLabel(scope.group), "1000");
    EXPECT_EQ(Find(scope, "1000"), again);

    // A scope that goes takes what was kept of it along; a new one is walked anew.
    scope.window.reset();
    const Scope another;
    EXPECT_EQ(Find(another, "1002"), another.inGroup);
}

}  // namespace
}  // namespace tarsel
