#include "app/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>

namespace tarsel {

namespace {

bool IsNestedScope(const QWidget* widget) {
    return widget->property(kControlScopeProperty).toBool();
}

// Called for every caption a language applies, so it reads a widget's scope mark (a property
// looked up by name) only where it matters: on a widget with the ID, or one with children.
QWidget* FindBelow(const QObject* parent, const QString& id) {
    const QObjectList& children = parent->children();
    for (QObject* child : children) {
        if (!child->isWidgetType() || child->objectName() != id) continue;
        auto* widget = static_cast<QWidget*>(child);
        if (!IsNestedScope(widget) && !widget->isWindow()) return widget;
    }
    for (QObject* child : children) {
        if (!child->isWidgetType() || child->children().isEmpty()) continue;
        auto* widget = static_cast<QWidget*>(child);
        if (IsNestedScope(widget) || widget->isWindow()) continue;
        if (QWidget* found = FindBelow(widget, id)) return found;
    }
    return nullptr;
}

}  // namespace

void MarkControlScope(QWidget* widget) {
    widget->setProperty(kControlScopeProperty, true);
}

QPushButton* CommandButton(QWidget* parent, const char* id) {
    auto* button = NamedControl(new QPushButton(parent), id);
    button->setAutoDefault(false);
    return button;
}

void SelectQuietly(QComboBox* list, int index) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void CheckQuietly(QCheckBox* check, bool checked) {
    const QSignalBlocker quiet(check);
    check->setChecked(checked);
}

QWidget* FindControl(const QWidget* scope, const QString& id) {
    if (scope == nullptr) return nullptr;
    return FindBelow(scope, id);
}

bool SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* textEdit = qobject_cast<QTextEdit*>(control)) {
        textEdit->setPlainText(text);
    } else {
        return false;
    }
    return true;
}

QString ControlText(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* textEdit = qobject_cast<const QTextEdit*>(control)) return textEdit->toPlainText();
    return QString();
}

int ApplyCaptions(const QWidget* scope, std::span<const CaptionEntry> table, UiLanguage language) {
    int applied = 0;
    for (const CaptionEntry& entry : table) {
        QWidget* control = FindControl(scope, QString::fromLatin1(entry.controlId));
        // A caption row without its control (or on a control without a caption) is a slip in a
        // page's table; debug builds, and so the tests, stop on it.
        Q_ASSERT_X(control != nullptr, "ApplyCaptions",
                   qPrintable(QStringLiteral("no control %1 in %2")
                                  .arg(QLatin1String(entry.controlId), scope->objectName())));
        const bool set = control != nullptr && SetControlText(control, Pick(entry.text, language));
        Q_ASSERT_X(
            set, "ApplyCaptions",
            qPrintable(
                QStringLiteral("control %1 takes no caption").arg(QLatin1String(entry.controlId))));
        if (set) ++applied;
    }
    return applied;
}

void RefillComboBox(QComboBox* box, std::span<const LocalizedText> items, UiLanguage language) {
    // A refill is the program's doing: the list's handlers must not see the selection wander
    // through -1 and 0 on the way.
    const QSignalBlocker quiet(box);
    const int selected = box->currentIndex();
    box->clear();
    for (const LocalizedText& item : items) box->addItem(Pick(item, language));
    if (box->count() > 0) box->setCurrentIndex(selected == -1 ? 0 : selected);
}

}  // namespace tarsel
