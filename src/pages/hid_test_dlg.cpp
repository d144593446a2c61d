#include "pages/hid_test_dlg.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "app/clabel.h"
#include "app/controls.h"
#include "app/dialogs.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/hid_test_dlg_texts.h"

namespace tarsel {

namespace texts = hid_test_texts;

namespace {

// The sixteen value labels: small bold digits in the failure colour.
constexpr int kValueFontHeight = -12;
constexpr int kValueFontWeight = 700;
constexpr ColourValue kValueColour = kFailureColour;
constexpr ColourValue kReadOnlyEditBackground = 0xFFFFFF;
constexpr int kSentinelWidth = 40;
// The widest figure a count, rate or length label shows.
constexpr char kWidestFigure[] = "2147483647";

// Per track, in the order 1, 2, 3.
constexpr std::array<const char*, 3> kTrackFieldIds = {"1207", "1208", "1209"};
constexpr std::array<const char*, 3> kTrackCaptionIds = {"1212", "1213", "1214"};
constexpr std::array<const char*, 3> kCopyTrackIds = {"1245", "1246", "1247"};
constexpr std::array<const char*, 3> kBlankCaptionIds = {"1097", "1114", "1131"};
constexpr std::array<const char*, 3> kBlankCountIds = {"1218", "1223", "1228"};
constexpr std::array<const char*, 3> kBlankUnitIds = {"1216", "1221", "1226"};
constexpr std::array<const char*, 3> kRateCaptionIds = {"1215", "1220", "1225"};
constexpr std::array<const char*, 3> kRateIds = {"1219", "1224", "1229"};
constexpr std::array<const char*, 3> kRateUnitIds = {"1217", "1222", "1227"};
constexpr std::array<const char*, 3> kLengthCaptionIds = {"1230", "1248", "1250"};
constexpr std::array<const char*, 3> kLengthIds = {"1231", "1249", "1251"};
// Captions of the six sentinel labels, in TrackSentinels order.
constexpr std::array<const char*, 6> kSentinelCaptionIds = {"1233", "1234", "1237",
                                                            "1238", "1241", "1242"};

// Where each sentinel sits in TrackSentinels.
constexpr std::size_t kStartSentinel(std::size_t track) {
    return 2 * track;
}
constexpr std::size_t kEndSentinel(std::size_t track) {
    return 2 * track + 1;
}

QLabel* Caption(const char* id, QWidget* parent, QWidget* buddy) {
    auto* label = NamedControl(new QLabel(parent), id);
    label->setBuddy(buddy);
    return label;
}

CLabel* ValueLabel(const char* id, const char* templateText, QWidget* parent) {
    return NamedControl(new CLabel(QString::fromLatin1(templateText), parent), id);
}

// The capture field. A reader types at the end of the text, whatever the mouse did to the caret;
// and text that does not come key by key (a paste, a drop) is refused, since the keystroke step
// sees a whole pasted swipe as one keystroke.
class CaptureEdit final : public QTextEdit {
  public:
    using Refused = std::function<void()>;

    // Drags reach the field (a field that takes none would refuse them before it heard of
    // them) so that it can say why it refuses them, as it does for a paste.
    CaptureEdit(QWidget* parent, Refused onRefused)
        : QTextEdit(parent), onRefused_(std::move(onRefused)) {
        setAcceptDrops(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (TypesText(*event)) KeepTypingAtEnd();
        QTextEdit::keyPressEvent(event);
    }

    bool canInsertFromMimeData(const QMimeData*) const override { return false; }
    void insertFromMimeData(const QMimeData*) override { Refuse(); }

    // Refused as soon as it comes over the field, so the pointer shows that it cannot be dropped
    // here while the status line says why. Refused there, it is never moved over nor dropped.
    void dragEnterEvent(QDragEnterEvent* event) override {
        event->ignore();
        Refuse();
    }

  private:
    // A key that puts a character into the text (Enter included), as against one that moves
    // the caret, deletes or is a shortcut.
    static bool TypesText(const QKeyEvent& event) {
        if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return true;
        const QString text = event.text();
        return !text.isEmpty() && text.front().isPrint();
    }

    // The whole text selected (as after a swipe, or with the field empty) is replaced by the
    // next key, which starts the next swipe; the caret at the end appends. Anything else, the
    // caret put inside the text by a click say, would insert the key there, where the keystroke
    // step (which looks at the last character) never sees it: the caret goes to the end first.
    void KeepTypingAtEnd() {
        QTextCursor cursor = textCursor();
        const int end = document()->characterCount() - 1;
        if (cursor.selectionStart() == 0 && cursor.selectionEnd() == end) return;
        if (!cursor.hasSelection() && cursor.position() == end) return;
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
    }

    void Refuse() {
        if (onRefused_) onRefused_();
    }

    Refused onRefused_;
};

QString Number(std::int32_t value) {
    return QString::number(value);
}

QString Length(const QString& text) {
    return QString::number(text.size());
}

}  // namespace

CHidTestDlg::CHidTestDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : KeyboardTestPageBase(mainWindow, parent) {
    CreateControls();
    OnInitDialog();
}

void CHidTestDlg::CreateControls() {
    // Raw text: the capture field and its copy button.
    auto* captureGroup = NamedControl(new QGroupBox(this), "1210");
    capture_ = NamedControl(new CaptureEdit(captureGroup, [this] { RefusePaste(); }), "1206");
    capture_->setAcceptRichText(false);
    // Keys as typed: an input method (a Chinese one, say) would turn "%", "?" and ";" into
    // full-width characters or hold letters in a pre-edit area, and no sentinel would match.
    capture_->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Nobody undoes a reader's keystrokes; the undo stack would only grow with every swipe.
    capture_->setUndoRedoEnabled(false);
    // Tab leaves the field (as it does in a dialog), so the buttons stay reachable by keyboard.
    capture_->setTabChangesFocus(true);
    copyCaptureButton_ = NamedControl(new QPushButton(captureGroup), "1232");
    auto* captureButtons = new QHBoxLayout;
    captureButtons->addStretch(1);
    captureButtons->addWidget(copyCaptureButton_);
    auto* captureLayout = new QVBoxLayout(captureGroup);
    captureLayout->addWidget(capture_, 1);
    captureLayout->addLayout(captureButtons);

    // The sentinels, one track per row: start sentinel, then end sentinel.
    auto* sentinels = new QGridLayout;
    for (std::size_t i = 0; i < kTrackSentinelControls.size(); ++i) {
        const char text[] = {static_cast<char>(kDefaultTrackSentinels[i]), '\0'};
        auto* value = ValueLabel(kTrackSentinelControls[i], text, this);
        value->setAlignment(Qt::AlignCenter);
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setMinimumWidth(kSentinelWidth);
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        sentinels->addWidget(Caption(kSentinelCaptionIds[i], this, value), row, column,
                             Qt::AlignRight);
        sentinels->addWidget(value, row, column + 1);
    }
    sentinels->setColumnMinimumWidth(2, 90);
    sentinels->setRowStretch(3, 1);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(captureGroup, 1);
    topRow->addLayout(sentinels);

    // Each track: its text and copy button, and below them its blank count, blank rate and
    // length.
    auto* trackGroup = NamedControl(new QGroupBox(this), "1211");
    auto* tracks = new QGridLayout(trackGroup);
    QPalette white = palette();
    white.setColor(QPalette::Base, ToQColor(kReadOnlyEditBackground));
    for (std::size_t t = 0; t < kTracks; ++t) {
        const int row = static_cast<int>(2 * t);
        QTextEdit* field = NamedControl(new QTextEdit(trackGroup), kTrackFieldIds[t]);
        field->setReadOnly(true);
        field->setAcceptRichText(false);
        field->setPalette(white);
        field->setMaximumHeight(field->fontMetrics().lineSpacing() * 3);
        // The field hands the focus straight back to the capture field, so Tab passes it by;
        // its text is reachable through its copy button and its caption.
        field->setFocusPolicy(Qt::ClickFocus);
        field->installEventFilter(this);
        trackFields_[t] = field;
        copyTrackButtons_[t] = NamedControl(new QPushButton(trackGroup), kCopyTrackIds[t]);

        blankCountLabels_[t] = ValueLabel(kBlankCountIds[t], texts::kZeroCount, trackGroup);
        blankRateLabels_[t] = ValueLabel(kRateIds[t], texts::kZeroRate, trackGroup);
        trackLengthLabels_[t] = ValueLabel(kLengthIds[t], texts::kZeroCount, trackGroup);
        auto* figures = new QHBoxLayout;
        figures->addWidget(Caption(kBlankCaptionIds[t], trackGroup, blankCountLabels_[t]));
        figures->addWidget(blankCountLabels_[t]);
        figures->addWidget(NamedControl(new QLabel(trackGroup), kBlankUnitIds[t]));
        figures->addSpacing(24);
        figures->addWidget(Caption(kRateCaptionIds[t], trackGroup, blankRateLabels_[t]));
        figures->addWidget(blankRateLabels_[t]);
        figures->addWidget(NamedControl(
            new QLabel(QString::fromLatin1(texts::kPercentUnit), trackGroup), kRateUnitIds[t]));
        figures->addSpacing(24);
        figures->addWidget(Caption(kLengthCaptionIds[t], trackGroup, trackLengthLabels_[t]));
        figures->addWidget(trackLengthLabels_[t]);
        figures->addStretch(1);

        tracks->addWidget(Caption(kTrackCaptionIds[t], trackGroup, field), row, 0,
                          Qt::AlignRight | Qt::AlignTop);
        tracks->addWidget(field, row, 1);
        tracks->addWidget(copyTrackButtons_[t], row, 2, Qt::AlignTop);
        tracks->addLayout(figures, row + 1, 1, 1, 2);
    }
    tracks->setColumnStretch(1, 1);

    // The swipe count and the reset.
    swipeCountLabel_ = ValueLabel("1253", texts::kZeroCount, this);
    clearCountButton_ = NamedControl(new QPushButton(this), "1073");
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(Caption("1252", this, swipeCountLabel_));
    bottomRow->addWidget(swipeCountLabel_);
    bottomRow->addStretch(1);
    bottomRow->addWidget(clearCountButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topRow, 1);
    layout->addWidget(trackGroup);
    layout->addLayout(bottomRow);

    for (QPushButton* button : {copyCaptureButton_, clearCountButton_, copyTrackButtons_[0],
                                copyTrackButtons_[1], copyTrackButtons_[2]}) {
        button->setAutoDefault(false);
    }
    // Keyboard order: the capture field, then the buttons from top to bottom.
    setTabOrder(capture_, copyCaptureButton_);
    setTabOrder(copyCaptureButton_, copyTrackButtons_[0]);
    setTabOrder(copyTrackButtons_[0], copyTrackButtons_[1]);
    setTabOrder(copyTrackButtons_[1], copyTrackButtons_[2]);
    setTabOrder(copyTrackButtons_[2], clearCountButton_);

    swipeEndTimer_ = new QTimer(this);
    swipeEndTimer_->setObjectName(QStringLiteral("swipeEndTimer"));
    swipeEndTimer_->setSingleShot(true);
    // A coarse timer may fire up to 5 % late; the pause is part of what the page measures.
    swipeEndTimer_->setTimerType(Qt::PreciseTimer);
    swipeEndTimer_->setInterval(kSwipeEndPause);

    connect(capture_, &QTextEdit::textChanged, this, &CHidTestDlg::OnCaptureTextChanged);
    connect(swipeEndTimer_, &QTimer::timeout, this, &CHidTestDlg::CloseSwipe);
    connect(copyCaptureButton_, &QPushButton::clicked, this,
            [this] { CopyToClipboard(capture_, texts::kRawClipboardFailed); });
    for (std::size_t t = 0; t < kTracks; ++t) {
        connect(copyTrackButtons_[t], &QPushButton::clicked, this,
                [this, t] { CopyToClipboard(trackFields_[t], texts::kTrackClipboardFailed); });
    }
    connect(clearCountButton_, &QPushButton::clicked, this, &CHidTestDlg::ResetCounters);
}

void CHidTestDlg::OnInitDialog() {
    std::array<CLabel*, 16> values = {blankCountLabels_[0],
                                      blankRateLabels_[0],
                                      blankCountLabels_[1],
                                      blankRateLabels_[1],
                                      blankCountLabels_[2],
                                      blankRateLabels_[2],
                                      trackLengthLabels_[0],
                                      FindControlAs<CLabel>(this, QStringLiteral("1235")),
                                      FindControlAs<CLabel>(this, QStringLiteral("1236")),
                                      FindControlAs<CLabel>(this, QStringLiteral("1239")),
                                      FindControlAs<CLabel>(this, QStringLiteral("1240")),
                                      FindControlAs<CLabel>(this, QStringLiteral("1243")),
                                      FindControlAs<CLabel>(this, QStringLiteral("1244")),
                                      trackLengthLabels_[1],
                                      trackLengthLabels_[2],
                                      swipeCountLabel_};
    for (CLabel* value : values) {
        value->ChangeFont(kValueFontHeight, kValueFontWeight);
        value->ChangeTextColour(kValueColour);
    }
    // The figures change with every keystroke. At a fixed size a new figure only repaints its
    // label; a label that may grow makes every keystroke lay out and repaint the whole window,
    // which a reader typing a thousand keys a second would outrun.
    for (CLabel* figure :
         {blankCountLabels_[0], blankCountLabels_[1], blankCountLabels_[2], blankRateLabels_[0],
          blankRateLabels_[1], blankRateLabels_[2], trackLengthLabels_[0], trackLengthLabels_[1],
          trackLengthLabels_[2], swipeCountLabel_}) {
        const QSize size = figure->sizeHint();
        figure->setFixedSize(
            figure->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestFigure)) +
                2 * figure->margin(),
            size.height());
    }
    // A count or rate stands next to its unit.
    for (std::size_t t = 0; t < kTracks; ++t) {
        blankCountLabels_[t]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        blankRateLabels_[t]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CHidTestDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
    // The capture field has no caption of its own; its frame names it.
    capture_->setAccessibleName(Pick(texts::kCaptions[0].text, language));
}

// --- The keystroke step
// ---------------------------------------------------------------------------

bool CHidTestDlg::IsSentinel(QChar c, std::size_t index) const {
    const std::uint8_t sentinel = GetTrackSentinels()[index];
    // A 0 byte is an empty sentinel text: it matches no character.
    return sentinel != 0 && c.unicode() == sentinel;
}

bool CHidTestDlg::IsStartSentinel(QChar c) const {
    return IsSentinel(c, kStartSentinel(0)) || IsSentinel(c, kStartSentinel(1)) ||
           IsSentinel(c, kStartSentinel(2));
}

bool CHidTestDlg::IsEndSentinel(QChar c) const {
    return IsSentinel(c, kEndSentinel(0)) || IsSentinel(c, kEndSentinel(1)) ||
           IsSentinel(c, kEndSentinel(2));
}

void CHidTestDlg::OnCaptureTextChanged() {
    captureText_ = capture_->toPlainText();
    if (captureText_.isEmpty()) return;
    // Only the last character counts, wherever the change was: a reader only ever appends, and
    // after each swipe the whole text is selected, so its first key replaces the old swipe.
    const QChar c = captureText_.back();

    // An end sentinel closes whichever track is open, before anything is appended, so it is
    // never collected.
    if (IsEndSentinel(c)) {
        trackOpen_.fill(false);
        endSeen_ = true;
    }
    // The fields show the texts as they stood before this keystroke; at the end sentinel that is
    // each track's complete text.
    for (std::size_t t = 0; t < kTracks; ++t) ShowTrackText(t);
    // Any keystroke during the pause ends it without a close ...
    if (endSeen_ && swipeEndTimer_->isActive()) swipeEndTimer_->stop();
    // ... a start sentinel begins the next track of the same swipe ...
    if (IsStartSentinel(c)) endSeen_ = false;
    // ... and anything else measures the pause again from this keystroke.
    if (endSeen_) swipeEndTimer_->start();

    for (std::size_t t = 0; t < kTracks; ++t) {
        if (!trackOpen_[t]) continue;
        trackText_[t].append(c);
        trackLengthLabels_[t]->setText(Length(trackText_[t]));
    }

    // A start sentinel opens its track after the append above, so it is not collected either.
    // Inside another track it is data; the open track's own start sentinel starts it again; of
    // two tracks with the same start sentinel the lower one opens.
    if (!trackOpen_[2]) {
        if (!trackOpen_[1] && IsSentinel(c, kStartSentinel(0))) {
            trackOpen_[0] = true;
            trackText_[0].clear();
        }
        if (!trackOpen_[0] && IsSentinel(c, kStartSentinel(1))) {
            trackOpen_[1] = true;
            trackText_[1].clear();
        }
    }
    if (!trackOpen_[0] && !trackOpen_[1] && IsSentinel(c, kStartSentinel(2))) {
        trackOpen_[2] = true;
        trackText_[2].clear();
    }
}

void CHidTestDlg::ShowTrackText(std::size_t track) {
    QString& shown = shownTrackText_[track];
    const QString& text = trackText_[track];
    if (shown == text) return;
    // While a track is collected its field grows by one character a keystroke; appending that
    // character costs far less than setting the whole text again.
    if (!shown.isEmpty() && text.startsWith(shown)) {
        QTextCursor end(trackFields_[track]->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else {
        trackFields_[track]->setPlainText(text);
    }
    shown = text;
}

void CHidTestDlg::CloseSwipe() {
    endSeen_ = false;
    // The focus stays where the user has it; if it is in the capture field, the next swipe
    // replaces this one's text.
    SelectWholeCapture();

    ++swipeCount_;
    swipeCountLabel_->setText(Number(swipeCount_));
    for (std::size_t t = 0; t < kTracks; ++t) {
        trackLengthLabels_[t]->setText(Length(trackText_[t]));
    }
    for (std::size_t t = 0; t < kTracks; ++t) {
        if (!trackText_[t].isEmpty()) continue;
        ++blankCount_[t];
        blankCountLabels_[t]->setText(Number(blankCount_[t]));
    }
    if (swipeCount_ > 0) {
        for (std::size_t t = 0; t < kTracks; ++t) {
            const double rate =
                static_cast<double>(blankCount_[t]) / static_cast<double>(swipeCount_) * 100.0;
            blankRateLabels_[t]->setText(QString::asprintf("%4.2f", rate));
        }
    }
    // The track fields keep showing the finished swipe until the next keystroke.
    for (QString& text : trackText_) text.clear();
}

// --- Buttons and focus
// ----------------------------------------------------------------------------

void CHidTestDlg::ResetCounters() {
    blankCount_.fill(0);
    swipeCount_ = 0;
    for (std::size_t t = 0; t < kTracks; ++t) {
        blankCountLabels_[t]->setText(QString::fromLatin1(texts::kZeroCount));
        blankRateLabels_[t]->setText(QString::fromLatin1(texts::kZeroRate));
        trackLengthLabels_[t]->setText(QString::fromLatin1(texts::kZeroCount));
    }
    swipeCountLabel_->setText(QString::fromLatin1(texts::kZeroCount));
    ReturnFocusToCapture();
}

void CHidTestDlg::CopyToClipboard(const QTextEdit* source, const char* failureText) {
    const QString text = source->toPlainText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    // Qt reports no failure of its own; a clipboard that does not hold the text afterwards did
    // not take it (no clipboard service, say).
    if (clipboard->text(QClipboard::Clipboard) != text) {
        MainWindow()->GetDialogs().ShowMessageBox(this, QString::fromLatin1(failureText),
                                                  QGuiApplication::applicationDisplayName(),
                                                  MessageIcon::None, MessageButtons::Ok);
    }
    ReturnFocusToCapture();
}

void CHidTestDlg::RefusePaste() {
    MainWindow()->SetStatusText(Pick(texts::kPasteRefused, MainWindow()->GetUiLanguage()));
}

void CHidTestDlg::SelectWholeCapture() {
    capture_->selectAll();
    capture_->ensureCursorVisible();
}

void CHidTestDlg::ReturnFocusToCapture() {
    SelectWholeCapture();
    capture_->setFocus(Qt::OtherFocusReason);
}

void CHidTestDlg::showEvent(QShowEvent* event) {
    KeyboardTestPageBase::showEvent(event);
    ReturnFocusToCapture();
}

bool CHidTestDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (QTextEdit* field : trackFields_) {
            if (watched != field) continue;
            // The keystrokes belong in the capture field; a click elsewhere must not lose them.
            ReturnFocusToCapture();
            return false;
        }
    }
    return KeyboardTestPageBase::eventFilter(watched, event);
}

}  // namespace tarsel
