#include "app/hex_entry.h"

#include <QLineEdit>
#include <QValidator>

namespace tarsel {
namespace {

bool IsHexOrBlank(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || c == u' ';
}

// Qt's edits have no upper-case style: this validator turns the field's text into upper case and
// accepts it, leaving the filtering to FilterHexKeystroke. QLineEdit runs it on every change, text
// set by the program included, as an upper-case edit box converts that too.
class UpperCaseValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Removing the character is itself a change by the user and comes back here; that second round
// must not test another character.
bool filtering = false;

}  // namespace

void FilterHexKeystroke(QLineEdit* edit) {
    if (filtering) return;
    const QString text = edit->text();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (caret <= 0 || text.isEmpty() || caret > text.size()) return;
    if (IsHexOrBlank(text.at(caret - 1))) return;
    filtering = true;
    edit->setSelection(caret - 1, 1);
    edit->del();
    filtering = false;
}

void MakeHexEntryField(QLineEdit* edit) {
    edit->setValidator(new UpperCaseValidator(edit));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { FilterHexKeystroke(edit); });
}

}  // namespace tarsel
