#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "app/reader_text.h"
#include "app/ui_language.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tarsel {

// One of the reader's text fields (withdraw text, prefix, suffix): an edit box that holds at
// most maxBytes bytes, with the encoding it is shown and sent in beside it. Show and Collect are
// the only ways between the field and the bytes:
// - Show decodes bytes read back (or loaded from a profile) as DecodeReaderText does. Bytes in
//   neither encoding are shown escaped in a read-only field, with a Clear button instead of the
//   encoding's name: cleared, the field takes a new text in the system's code page; undoing the
//   Clear (Ctrl+Z) shows the bytes again.
// - Collect gives the bytes shown for as long as the field shows what Show put there, else the
//   field's text in its encoding. Typing and pasting are held to maxBytes of that encoding,
//   whole characters at a time (a Chinese character is 3 bytes of UTF-8 and 2 of GB18030).
class ReaderTextField final : public QObject {
  public:
    // Takes edit (made by the page, with its ID); caption names it and becomes its buddy.
    ReaderTextField(QLineEdit* edit, QLabel* caption, qsizetype maxBytes);

    QLineEdit* Edit() const { return edit_; }
    // What to lay out beside the edit: the encoding's name, or the Clear button.
    QWidget* EncodingCell() const;

    void Show(const QByteArray& bytes);
    QByteArray Collect() const;
    ReaderTextEncoding Encoding() const { return encoding_; }

    // The texts beside the field in the window's language; call after the caption's own.
    void ApplyTexts(UiLanguage language);

  private:
    void OnUserEdit(const QString& text);
    void OnClear();
    // The user's change, cut or cleaned, in place of what the edit shows.
    void Replace(const QString& text, qsizetype caret);
    // The encoding label or Clear button, the field's read-only state and the descriptions.
    void ShowEncoding();

    QLineEdit* edit_;
    QLabel* caption_;
    qsizetype maxBytes_;
    QStackedWidget* cell_ = nullptr;
    QLabel* encodingLabel_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    UiLanguage language_ = UiLanguage::English;
    ReaderTextEncoding encoding_ = ReaderTextEncoding::SystemCodePage;
    // The bytes Show was given and the text they were shown as.
    std::optional<QByteArray> shownBytes_;
    QString shownText_;
    // The bytes Clear removed, until the next Show: an undo of Clear shows them again.
    std::optional<QByteArray> clearedBytes_;
    // The text before the user's latest change, to find what that change put in.
    QString before_;
};

}  // namespace tarsel
