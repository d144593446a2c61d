#include "app/hex_entry.h"

#include <QLineEdit>
#include <algorithm>
#include <string_view>
#include <utility>

#include "app/inserted_text.h"
#include "protocol/hex_text.h"

namespace tarsel {
namespace {

bool IsHexOrBlank(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || c == u' ';
}

// What a refusing field takes from the user: hexadecimal digits in either case (they are
// upper-cased), blanks, and the tabs and line breaks of a pasted line, which separate bytes.
bool IsAcceptedInput(QChar c) {
    return IsHexOrBlank(c) || (c >= u'a' && c <= u'f') || c == u'\t' || c == u'\r' || c == u'\n';
}

// Removing the character is itself a change by the user and comes back here; that second round
// must not test another character.
bool filtering = false;

// Qt's edits have no upper-case style. This follows one field: it remembers the text as it stood
// before each change, so that of a change by the user only the characters the user put in
// (typed, pasted or dropped) are turned into upper case; text the program set stays as it is
// (a read-back may show "0d").
class HexEntryRule final : public QObject {
  public:
    HexEntryRule(QLineEdit* edit, HexEntryRefusal refused)
        : QObject(edit), edit_(edit), before_(edit->text()), refused_(std::move(refused)) {
        connect(edit, &QLineEdit::textEdited, this, &HexEntryRule::OnUserEdit);
        // The edit's text, not the signal's: after OnUserEdit has undone or changed a change,
        // the edit still reports that change as it was, after OnUserEdit.
        connect(edit, &QLineEdit::textChanged, this, [this] { before_ = edit_->text(); });
    }

  private:
    void OnUserEdit(const QString& text) {
        if (!filtering && refused_ && RefuseInsertedText(text)) return;
        if (!filtering) UpperCaseInsertedText(text);
        FilterHexKeystroke(edit_);
        before_ = edit_->text();
    }

    // Undoes a change that put in anything but accepted input, and says which character it was.
    bool RefuseInsertedText(const QString& text) {
        const InsertedText inserted = FindInsertedText(before_, text, edit_->cursorPosition());
        for (qsizetype i = inserted.head; i < text.size() - inserted.tail; ++i) {
            if (IsAcceptedInput(text.at(i))) continue;
            const QChar refused = text.at(i);
            const QString before = before_;
            edit_->setText(before);
            edit_->setCursorPosition(static_cast<int>(std::min(inserted.head, before.size())));
            refused_(refused);
            return true;
        }
        return false;
    }

    // Only a to z change, so the text keeps its length and the caret its place.
    void UpperCaseInsertedText(const QString& text) {
        const qsizetype caret = edit_->cursorPosition();
        const InsertedText inserted = FindInsertedText(before_, text, caret);
        QString upper = text;
        for (qsizetype i = inserted.head; i < text.size() - inserted.tail; ++i) {
            if (upper.at(i) >= u'a' && upper.at(i) <= u'z') upper[i] = upper.at(i).toUpper();
        }
        if (upper == text) return;
        edit_->setText(upper);
        edit_->setCursorPosition(static_cast<int>(caret));
    }

    QLineEdit* edit_;
    QString before_;
    HexEntryRefusal refused_;
};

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
    new HexEntryRule(edit, {});
}

void MakeHexEntryField(QLineEdit* edit, HexEntryRefusal refused) {
    new HexEntryRule(edit, std::move(refused));
}

std::uint8_t HexFieldToByte(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return HexTextToByte(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tarsel
