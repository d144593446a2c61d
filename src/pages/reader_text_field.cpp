#include "pages/reader_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "app/inserted_text.h"
#include "pages/reader_text_field_texts.h"

namespace tarsel {

namespace texts = reader_text_field_texts;

namespace {

// The pages of the cell beside the field.
constexpr int kEncodingPage = 0;
constexpr int kClearPage = 1;

}  // namespace

ReaderTextField::ReaderTextField(QLineEdit* edit, QLabel* caption, qsizetype maxBytes)
    : QObject(edit), edit_(edit), caption_(caption), maxBytes_(maxBytes), before_(edit->text()) {
    caption_->setBuddy(edit_);
    // The label and the button share one place, so the layout does not move when a read-back
    // changes which of them shows. Created right after the edit, the button follows it in the
    // keyboard's order.
    cell_ = new QStackedWidget(edit_->parentWidget());
    encodingLabel_ = new QLabel(cell_);
    encodingLabel_->setObjectName(edit_->objectName() + QStringLiteral("Encoding"));
    clearButton_ = new QPushButton(cell_);
    clearButton_->setObjectName(edit_->objectName() + QStringLiteral("Clear"));
    clearButton_->setAutoDefault(false);
    cell_->insertWidget(kEncodingPage, encodingLabel_);
    cell_->insertWidget(kClearPage, clearButton_);
    cell_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    connect(edit_, &QLineEdit::textEdited, this, &ReaderTextField::OnUserEdit);
    // The edit's text, not the signal's: when OnUserEdit has cut a change, the edit still reports
    // the change as it was before the cut, after OnUserEdit.
    connect(edit_, &QLineEdit::textChanged, this, [this] { before_ = edit_->text(); });
    connect(clearButton_, &QPushButton::clicked, this, &ReaderTextField::OnClear);
    ShowEncoding();
}

QWidget* ReaderTextField::EncodingCell() const {
    return cell_;
}

void ReaderTextField::Show(const QByteArray& bytes) {
    ShownReaderText shown = DecodeReaderText(bytes);
    encoding_ = shown.encoding;
    clearedBytes_.reset();
    shownBytes_ = bytes;
    shownText_ = std::move(shown.text);
    edit_->setReadOnly(encoding_ == ReaderTextEncoding::Bytes);
    edit_->setText(shownText_);
    // Escaped bytes are read from their start.
    if (encoding_ == ReaderTextEncoding::Bytes) edit_->setCursorPosition(0);
    ShowEncoding();
}

QByteArray ReaderTextField::Collect() const {
    if (shownBytes_ && (encoding_ == ReaderTextEncoding::Bytes || edit_->text() == shownText_)) {
        return *shownBytes_;
    }
    return EncodeReaderTextWithin(edit_->text(), encoding_, maxBytes_);
}

// What the user types or pastes beyond the limit is left out, whole characters at a time, as a
// field with a byte limit does; so is half of a surrogate pair, which a clipboard can hold but no
// encoding can send. Deleting is never held up, and text the program sets is not touched.
void ReaderTextField::OnUserEdit(const QString& edited) {
    // Undoing Clear gives back the escaped form of the bytes it removed: they come back as the
    // bytes they were, not as a text of backslashes.
    if (clearedBytes_ && edited == EscapedBytes(*clearedBytes_)) {
        const QByteArray bytes = *clearedBytes_;  // Show forgets the cleared bytes
        Show(bytes);
        return;
    }
    QString text = edited;
    qsizetype caret = edit_->cursorPosition();
    if (!text.isValidUtf16()) {
        caret = WithoutLoneSurrogates(QStringView(text).left(caret)).size();
        text = WithoutLoneSurrogates(text);
    }
    if (EncodeReaderText(text, encoding_).size() <= maxBytes_) {
        if (text.size() != edited.size()) Replace(text, caret);
        return;
    }
    const auto [head, tail] = FindInsertedText(before_, text, caret);
    const QStringView inserted = QStringView(text).mid(head, text.size() - head - tail);
    const qsizetype room = maxBytes_ -
                           EncodeReaderText(QStringView(text).left(head), encoding_).size() -
                           EncodeReaderText(QStringView(text).right(tail), encoding_).size();
    const qsizetype kept = room > 0 ? FittingLength(inserted, encoding_, room) : 0;
    Replace(text.left(head) + inserted.left(kept).toString() + text.right(tail), head + kept);
}

void ReaderTextField::Replace(const QString& text, qsizetype caret) {
    edit_->setText(text);
    edit_->setCursorPosition(static_cast<int>(caret));
}

void ReaderTextField::OnClear() {
    // A new text in the system's code page replaces the bytes as a whole.
    encoding_ = ReaderTextEncoding::SystemCodePage;
    clearedBytes_ = shownBytes_;
    shownBytes_.reset();
    shownText_.clear();
    edit_->setReadOnly(false);
    edit_->clear();
    ShowEncoding();
    edit_->setFocus(Qt::OtherFocusReason);
}

void ReaderTextField::ApplyTexts(UiLanguage language) {
    language_ = language;
    ShowEncoding();
}

void ReaderTextField::ShowEncoding() {
    const QString caption = caption_->text();
    const bool bytes = encoding_ == ReaderTextEncoding::Bytes;
    QString meaning;
    switch (encoding_) {
        case ReaderTextEncoding::SystemCodePage:
            meaning = Pick(texts::kSystemCodePage, language_);
            break;
        case ReaderTextEncoding::Gb18030:
            meaning = Pick(texts::kGb18030, language_);
            break;
        case ReaderTextEncoding::Bytes:
            meaning = Pick(texts::kBytes, language_);
            break;
    }
    edit_->setToolTip(meaning);
    edit_->setAccessibleDescription(meaning);

    encodingLabel_->setText(EncodingName(encoding_));
    encodingLabel_->setAccessibleName(
        Pick(texts::kEncodingName, language_).arg(caption, EncodingName(encoding_)));
    encodingLabel_->setToolTip(meaning);
    encodingLabel_->setAccessibleDescription(meaning);

    clearButton_->setText(Pick(texts::kClear, language_));
    clearButton_->setAccessibleName(Pick(texts::kClearName, language_).arg(caption));
    clearButton_->setToolTip(Pick(texts::kClearDescription, language_));
    clearButton_->setAccessibleDescription(Pick(texts::kClearDescription, language_));

    cell_->setCurrentIndex(bytes ? kClearPage : kEncodingPage);
    // The page not shown changed its text too: the cell's room is that of the larger of the two.
    cell_->updateGeometry();
}

}  // namespace tarsel
