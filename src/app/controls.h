#pragma once

#include <QString>
#include <span>

#include "app/ui_language.h"

class QComboBox;
class QWidget;

namespace tarsel {

// Controls carry their numeric ID as objectName ("1050"). IDs are unique within one page or
// dialog only, so a lookup stays inside its scope: it does not descend into a nested scope (a
// page inside the main window's tab control, say).
inline constexpr const char* kControlScopeProperty = "tarselControlScope";
void MarkControlScope(QWidget* widget);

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

// Replaces a drop-down list's items with the texts of the language, keeping the selected index;
// a list without a selection gets index 0 (the language switch selects it as well). Signals of
// the list are blocked meanwhile, so no handler runs.
void RefillComboBox(QComboBox* box, std::span<const LocalizedText> items, UiLanguage language);

}  // namespace tarsel
