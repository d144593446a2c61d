#pragma once

#include <QString>
#include <span>

#include "app/ui_language.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace tarsel {

// Controls carry their numeric ID as objectName ("1050"). IDs are unique within one page or
// dialog only, so a lookup stays inside its scope: it does not descend into a nested scope (a
// page inside the main window's tab control, say).
inline constexpr const char* kControlScopeProperty = "tarselControlScope";
void MarkControlScope(QWidget* widget);

// Gives a new control its ID as objectName and hands it back:
// NamedControl(new QLabel(group), "1031").
template <typename Widget>
Widget* NamedControl(Widget* widget, const char* id) {
    widget->setObjectName(QString::fromLatin1(id));
    return widget;
}

// A page's push button with its ID. Enter in a field must not press a button the user did not
// aim at, so it is never an auto-default button.
QPushButton* CommandButton(QWidget* parent, const char* id);

// The control with this ID in scope, or null.
QWidget* FindControl(const QWidget* scope, const QString& id);

template <typename Control>
Control* FindControlAs(const QWidget* scope, const QString& id) {
    return qobject_cast<Control*>(FindControl(scope, id));
}

// Sets the caption of a label, button, group box or edit box. False for any other kind.
bool SetControlText(QWidget* control, const QString& text);
QString ControlText(const QWidget* control);

// One row of a caption table: a control ID and its caption in both languages.
struct CaptionEntry {
    const char* controlId;
    LocalizedText text;
};

// Sets every listed caption in scope, in table order (so where an ID appears twice the later
// text stands). Returns how many captions were set. A row whose control is missing or takes no
// caption stops debug builds; release builds skip it.
int ApplyCaptions(const QWidget* scope, std::span<const CaptionEntry> table, UiLanguage language);

// Selects a list's item, or none for an index without an item, without running a handler.
void SelectQuietly(QComboBox* list, int index);
// Checks or clears a check box without running a handler.
void CheckQuietly(QCheckBox* check, bool checked);

// Replaces a drop-down list's items with the texts of the language, keeping the selected index;
// a list without a selection gets index 0 (the language switch selects it as well). Signals of
// the list are blocked meanwhile, so no handler runs.
void RefillComboBox(QComboBox* box, std::span<const LocalizedText> items, UiLanguage language);

}  // namespace tarsel
