#include "app/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <unordered_map>

namespace tarsel {

namespace {

bool IsNestedScope(const QWidget* widget) {
    return widget->property(kControlScopeProperty).toBool();
}

// Whether a lookup looks at this widget and below it: not in a nested scope or another window.
bool InLookup(const QWidget* widget) {
    return !widget->isWindow() && !IsNestedScope(widget);
}

// The controls of one scope by ID. A lookup meets a scope's own children first, then goes down
// into each child in turn; the first control with the ID it meets is the one. IDs are looked up
// for every caption of every language and every setting of a page, so the scope is walked once
// and its controls kept, each checked when found: an ID not kept (a control created since), or a
// kept control renamed, moved out of the scope or gone, makes the lookup miss, and a miss walks
// the scope again. IDs are unique within a scope, so a control created since with an ID already
// kept is not looked for.
class ControlIndex {
  public:
    explicit ControlIndex(const QWidget* scope) : scope_(scope) {}

    QWidget* Find(const QString& id) {
        if (QWidget* kept = Kept(id)) return kept;
        controls_.clear();
        Add(scope_);
        return Kept(id);
    }

  private:
    // In the order a lookup meets them; an ID met again is not the one a lookup finds.
    void Add(const QObject* parent) {
        const QObjectList& children = parent->children();
        for (QObject* child : children) {
            if (!child->isWidgetType() || !InLookup(static_cast<QWidget*>(child))) continue;
            const QString id = child->objectName();
            if (!controls_.contains(id)) controls_.insert(id, static_cast<QWidget*>(child));
        }
        for (QObject* child : children) {
            if (!child->isWidgetType() || child->children().isEmpty()) continue;
            if (InLookup(static_cast<QWidget*>(child))) Add(child);
        }
    }

    QWidget* Kept(const QString& id) const {
        const auto found = controls_.constFind(id);
        if (found == controls_.cend()) return nullptr;
        QWidget* control = found->data();
        if (control == nullptr || control->objectName() != id || !InLookup(control)) {
            return nullptr;
        }
        for (const QWidget* above = control->parentWidget(); above != scope_;
             above = above->parentWidget()) {
            if (above == nullptr || !InLookup(above)) return nullptr;
        }
        return control;
    }

    const QWidget* scope_;
    QHash<QString, QPointer<QWidget>> controls_;
};

ControlIndex& IndexOf(const QWidget* scope) {
    static std::unordered_map<const QWidget*, std::unique_ptr<ControlIndex>> indexes;
    auto found = indexes.find(scope);
    if (found == indexes.end()) {
        found = indexes.emplace(scope, std::make_unique<ControlIndex>(scope)).first;
        QObject::connect(scope, &QObject::destroyed, [scope] { indexes.erase(scope); });
    }
    return *found->second;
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
    // With three items, 0 to 2 select; 3 or -4 clears the selection.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void CheckQuietly(QCheckBox* check, bool checked) {
    const QSignalBlocker quiet(check);
    check->setChecked(checked);
}

QWidget* FindControl(const QWidget* scope, const QString& id) {
    if (scope == nullptr) return nullptr;
    return IndexOf(scope).Find(id);
}

bool SetControlText(QWidget* control, const QString& text) {
    // Check boxes and push buttons both take the QAbstractButton branch. A null control fails
    // every cast and ends in false.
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
    // An empty result can mean an empty text, an unsupported kind of control or null.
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
    // Read before clear(), which resets the index to -1.
    const int selected = box->currentIndex();
    box->clear();
    for (const LocalizedText& item : items) box->addItem(Pick(item, language));
    // An earlier index 2 is selected again, -1 becomes 0, and an empty list stays without a
    // selection.
    if (box->count() > 0) box->setCurrentIndex(selected == -1 ? 0 : selected);
}

}  // namespace tarsel
