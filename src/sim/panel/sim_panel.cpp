/*
 * Plays the person at a simulated reader and shows what came of each action. Swipes, touches and
 * removals go from the controls to reader_, plugging to host_; where the reader answers with
 * keystrokes, they are replayed as key events into a text field of the window given to TypeInto.
 * Outcomes pass through Report, which remembers the message, its subject and that subject's state.
 * A timer re-reads the reader, whose settings change without telling this window, and replaces a
 * message whose state has moved on. BuildControls has to run before ApplyLanguage, which fills in
 * the captions.
 */
#include "sim/panel/sim_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "sim/panel/settings_description.h"
#include "sim/panel/sim_panel_texts.h"
#include "sim/sim_hid_host.h"
#include "sim/virtual_reader.h"

namespace tarsel::sim {
namespace {

// The reader is polled, not listened to, so the settings dump and an outdated outcome message can
// lag behind it by up to this long.
constexpr int kRefreshMs = 500;
// A size that shows the settings dump whole; the window can be made smaller down to what its
// controls need, so that it fits beside the main window on a small screen.
constexpr int kStartWidth = 380;
constexpr int kStartHeight = 700;
constexpr int kSettingsMinimumHeight = 120;
// Status letters a track can be read with: good, blank, and the error kinds.
constexpr const char* kTrackLetters[] = {"Y", "B", "S", "P", "E", "L"};
// Indexed by track, like trackData_, so the order is tracks 1, 2, 3.
constexpr const char* kTrackExamples[] = {"B4000001234567899^CARDHOLDER/TEST^2512101",
                                          "4000001234567899=2512101", "0123456789"};
// The spaces fit the field's validator and are skipped when OnTouch decodes the text: these 23
// characters give 8 bytes.
constexpr const char* kExampleRomId = "01 B2 C3 D4 E5 F6 00 5A";

// One byte per character. Characters outside Latin-1 have no byte of their own here and do not
// survive the conversion.
Bytes ToBytes(const QString& text) {
    const QByteArray latin = text.toLatin1();
    return Bytes(latin.begin(), latin.end());
}

// Picks a text's language.
QString Pick(const LocalizedText& text, UiLanguage language) {
    return QString::fromUtf8(text.In(language));
}

// The key a typed character stands for; text keys carry their character as the event's text.
int KeyOf(char c) {
    // Either line ending is an Enter of its own, so a CR LF pair presses Enter twice.
    if (c == '\r' || c == '\n') return Qt::Key_Return;
    if (c == '\t') return Qt::Key_Tab;
    // Qt has one key code per letter whatever its case: 'c' and 'C' both give Key_A + 2, which is
    // Key_C. The case survives only in the event's text.
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    // Where char is signed, a byte above 0x7F would otherwise become a negative key code.
    return static_cast<unsigned char>(c);  // digits and punctuation share their Latin-1 code
}

// A field that takes typed text. A keyboard's keys anywhere else act: Enter presses the default
// button, letters pick list entries.
bool TakesTypedText(const QWidget* widget) {
    // Null when the window has no focus widget yet. A field on a tab that is not showing counts as
    // invisible and is passed over too.
    if (widget == nullptr || !widget->isVisible() || !widget->isEnabled()) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    // QPlainTextEdit does not derive from QTextEdit, so each of the two needs its own cast.
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return false;
}

}  // namespace

// reader_ is looked up through the members host_ and path_, because the parameters have been moved
// from by then. This relies on the header declaring host_, path_ and reader_ in that order.
SimPanel::SimPanel(std::shared_ptr<SimHidHost> host, std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(std::move(host)),
      path_(std::move(path)),
      reader_(host_->Reader(path_)) {
    BuildControls();
    ApplyLanguage(UiLanguage::English);
    // The connection is kept in focusWatch_ so that the destructor can cut it by hand.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &SimPanel::RefreshSettings);
    refresh->start(kRefreshMs);
    RefreshSettings();
}

SimPanel::~SimPanel() {
    // Closing the window moves the focus while QWidget's destructor runs, after this part of the
    // object is gone; the context object alone would disconnect only later, in QObject's.
    disconnect(focusWatch_);
}

// Creates the controls without captions and sets each start value before connecting its signal, so
// that building the window neither acts on the reader nor reports an outcome. Widgets made without
// a parent get one when their layout takes them in.
void SimPanel::BuildControls() {
    deviceGroup_ = new QGroupBox;
    plugged_ = new QCheckBox;
    plugged_->setObjectName(kPlugged);
    // Ticked before OnPluggedToggled is connected, so no Plug call and no "Plugged in." message at
    // start.
    plugged_->setChecked(true);
    reportLength_ = new QComboBox;
    reportLength_->setObjectName(kReportLength);
    // The item's data is the report length handed to the reader; its text stays empty until
    // ApplyLanguage sets it by index. Item 0 therefore has to stay the 9-byte entry and item 1 the
    // 65-byte one.
    reportLength_->addItem(QString(), 9);
    reportLength_->addItem(QString(), 65);
    // Takes over the length the reader already has; anything other than 65 shows as the 9-byte
    // entry.
    reportLength_->setCurrentIndex(reader_->InputReportLength() == 65 ? 1 : 0);
    silent_ = new QCheckBox;
    silent_->setObjectName(kSilent);
    refuse_ = new QCheckBox;
    refuse_->setObjectName(kRefuse);
    // One narrow column: on a 1280-pixel screen the window fits beside the main window only so.
    auto* deviceColumn = new QVBoxLayout(deviceGroup_);
    deviceColumn->addWidget(plugged_);
    deviceColumn->addWidget(reportLength_, 0, Qt::AlignLeft);
    deviceColumn->addWidget(silent_);
    deviceColumn->addWidget(refuse_);
    connect(plugged_, &QCheckBox::toggled, this, &SimPanel::OnPluggedToggled);
    connect(reportLength_, &QComboBox::currentIndexChanged, this,
            [this] { reader_->SetReportLength(reportLength_->currentData().toInt()); });
    connect(silent_, &QCheckBox::toggled, this, [this](bool on) { reader_->SetSilent(on); });
    // Ticked makes the reply status 'N', unticked puts it back to 'Y'.
    connect(refuse_, &QCheckBox::toggled, this,
            [this](bool on) { reader_->SetReplyStatus(on ? 'N' : 'Y'); });

    cardGroup_ = new QGroupBox;
    auto* cardForm = new QFormLayout(cardGroup_);
    for (std::size_t t = 0; t < 3; ++t) {
        trackData_[t] = new QLineEdit(QString::fromLatin1(kTrackExamples[t]));
        trackData_[t]->setObjectName(TrackDataName(static_cast<int>(t)));
        // A track longer than its field shows its start, where a card's data begins, and whole
        // as the tooltip.
        QLineEdit* field = trackData_[t];
        field->setCursorPosition(0);
        field->setToolTip(field->text());
        connect(field, &QLineEdit::textChanged, field, &QLineEdit::setToolTip);
        connect(field, &QLineEdit::editingFinished, field,
                [field] { field->setCursorPosition(0); });
        trackStatus_[t] = new QComboBox;
        trackStatus_[t]->setObjectName(TrackStatusName(static_cast<int>(t)));
        // A combo box selects the first item added to it, so every track starts as "Y". OnSwipe
        // reads the first character of the current text, which relies on the list not being empty.
        for (const char* letter : kTrackLetters)
            trackStatus_[t]->addItem(QString::fromLatin1(letter));
        auto* row = new QHBoxLayout;
        row->addWidget(trackData_[t], 1);
        row->addWidget(trackStatus_[t]);
        trackLabels_[t] = new QLabel;
        // The buddy label names the field for screen readers. The status box beside it has no
        // label and gets its accessible name in ApplyLanguage.
        trackLabels_[t]->setBuddy(trackData_[t]);
        cardForm->addRow(trackLabels_[t], row);
    }
    swipe_ = new QPushButton;
    swipe_->setObjectName(kSwipe);
    swipe_->setAutoDefault(false);
    cardForm->addRow(swipe_);
    connect(swipe_, &QPushButton::clicked, this, &SimPanel::OnSwipe);

    ibuttonGroup_ = new QGroupBox;
    auto* ibuttonColumn = new QVBoxLayout(ibuttonGroup_);
    auto* romIdRow = new QHBoxLayout;
    auto* buttonRow = new QHBoxLayout;
    romId_ = new QLineEdit(QString::fromLatin1(kExampleRomId));
    romId_->setObjectName(kRomId);
    // Accepts from zero to eight digit pairs, each with an optional space after it, so an empty or
    // short entry is possible while typing. The byte count is checked only in OnTouch.
    romId_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("([0-9A-Fa-f]{2} ?){0,8}")), romId_));
    touch_ = new QPushButton;
    touch_->setObjectName(kTouch);
    remove_ = new QPushButton;
    remove_->setObjectName(kRemove);
    for (QPushButton* b : {touch_, remove_}) b->setAutoDefault(false);
    romIdLabel_ = new QLabel;
    romIdLabel_->setBuddy(romId_);
    romIdRow->addWidget(romIdLabel_);
    romIdRow->addWidget(romId_, 1);
    buttonRow->addWidget(touch_);
    buttonRow->addWidget(remove_);
    ibuttonColumn->addLayout(romIdRow);
    ibuttonColumn->addLayout(buttonRow);
    connect(touch_, &QPushButton::clicked, this, &SimPanel::OnTouch);
    // Editing the ID withdraws only the complaint about its length; other outcomes stay. The
    // message is recognised by its address, which works because Report stores a pointer to the
    // text constant itself.
    connect(romId_, &QLineEdit::textChanged, this, [this] {
        if (lastOutcome_ == &panel_texts::kRomIdLength) ClearOutcome();
    });
    connect(remove_, &QPushButton::clicked, this, &SimPanel::OnRemove);

    settings_ = new QPlainTextEdit;
    settings_->setObjectName(kSettings);
    settings_->setReadOnly(true);
    settings_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The dump has the only stretch in the window's layout, so it takes up spare height and gives
    // way first when the window shrinks, down to this.
    settings_->setMinimumHeight(kSettingsMinimumHeight);
    holdsLabel_ = new QLabel;
    holdsLabel_->setBuddy(settings_);
    outcome_ = new QLabel;
    outcome_->setObjectName(kOutcome);
    // Some outcomes run to several sentences; unwrapped, they would force the window wide.
    outcome_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deviceGroup_);
    layout->addWidget(cardGroup_);
    layout->addWidget(ibuttonGroup_);
    layout->addWidget(holdsLabel_);
    layout->addWidget(settings_, 1);
    layout->addWidget(outcome_);
    resize(kStartWidth, kStartHeight);
}

QString SimPanel::Caption(const LocalizedText& text) const {
    return Pick(text, language_);
}

// Sets every caption anew, so it can be called at any time once the controls exist. The last
// outcome is drawn again from its stored text and count through ShowOutcome, not Report, which
// leaves its remembered state as it was.
void SimPanel::ApplyLanguage(UiLanguage language) {
    namespace texts = panel_texts;
    language_ = language;
    setWindowTitle(Caption(texts::kWindowTitle));
    deviceGroup_->setTitle(Caption(texts::kDevice));
    deviceGroup_->setToolTip(Caption(texts::kDeviceTip));
    deviceGroup_->setWhatsThis(Caption(texts::kDeviceTip));
    plugged_->setText(Caption(texts::kPlugged));
    reportLength_->setItemText(0, Caption(texts::kReports9));
    reportLength_->setItemText(1, Caption(texts::kReports65));
    reportLength_->setAccessibleName(Caption(texts::kReportSize));
    silent_->setText(Caption(texts::kSilent));
    refuse_->setText(Caption(texts::kRefuse));
    refuse_->setToolTip(Caption(texts::kRefuseTip));
    cardGroup_->setTitle(Caption(texts::kCard));
    for (std::size_t t = 0; t < 3; ++t) {
        trackLabels_[t]->setText(Caption(texts::kTracks[t]));
        trackStatus_[t]->setAccessibleName(Caption(texts::kTrackStatus[t]));
    }
    swipe_->setText(Caption(texts::kSwipe));
    ibuttonGroup_->setTitle(Caption(texts::kIButton));
    romIdLabel_->setText(Caption(texts::kRomId));
    romId_->setToolTip(Caption(texts::kRomIdTip));
    touch_->setText(Caption(texts::kTouch));
    remove_->setText(Caption(texts::kRemove));
    holdsLabel_->setText(Caption(texts::kHolds));
    if (lastOutcome_ != nullptr) ShowOutcome();
    RefreshSettings();
}

// Runs on the timer and after a language change. It builds the whole dump anew from the reader's
// current blocks, then checks the outcome message even if the dump is unchanged.
void SimPanel::RefreshSettings() {
    const QString text =
        DescribeMsr(reader_->Msr(), language_) + DescribeIButton(reader_->IButton(), language_) +
        (reader_->ReadArmed() ? Caption(panel_texts::kReadArmed) + u'\n' : QString());
    // Setting the text resets the scroll position and selection, so an unchanged dump is left
    // alone; otherwise reading or copying from it would be interrupted at every tick.
    if (settings_->toPlainText() != text) settings_->setPlainText(text);
    ReplaceOutcomeThatNoLongerHolds();
}

// The results also index the message tables in ReplaceOutcomeThatNoLongerHolds, so the constants
// and those tables have to change together.
int SimPanel::StateOf(Subject subject) const {
    switch (subject) {
        case Subject::Swipe: {
            // As the reader decides where a swipe goes: typed, sent, or (command read mode) only
            // after a read command.
            const std::uint8_t interfaceByte = reader_->Msr().interfaceByte;
            // The low two bits are tested first: with both clear the swipe is typed, whatever bit
            // 0x10 says. For example 0x10 gives kMsrKeyboard, 0x01 gives kMsrApplication, and 0x11
            // gives kMsrWaits or, after a read command, kMsrArmed.
            if ((interfaceByte & 0x03) == 0) return kMsrKeyboard;
            if ((interfaceByte & 0x10) == 0) return kMsrApplication;
            return reader_->ReadArmed() ? kMsrArmed : kMsrWaits;
        }
        case Subject::IButton:
            // Only the lowest bit counts; other bits of the mode byte do not change where the
            // number goes.
            return (reader_->IButton().modeByte & 0x01) ? kIButtonApplication : kIButtonKeyboard;
        case Subject::None:
            break;
    }
    return 0;
}

void SimPanel::ReplaceOutcomeThatNoLongerHolds() {
    // Messages without a subject, such as "Plugged in.", stay until another outcome replaces them.
    if (lastOutcome_ == nullptr || lastSubject_ == Subject::None) return;
    const int now = StateOf(lastSubject_);
    if (now == lastState_) return;
    // In the order of kMsrKeyboard to kMsrArmed, 0 to 3. After a typed swipe (state 0), a switch
    // to application mode gives state 1 and so kNowMsrApplication.
    static const LocalizedText* const kSwipeStates[] = {
        &panel_texts::kNowMsrKeyboard, &panel_texts::kNowMsrApplication, &panel_texts::kNowMsrWaits,
        &panel_texts::kNowMsrArmed};
    static const LocalizedText* const kIButtonStates[] = {&panel_texts::kNowIButtonKeyboard,
                                                          &panel_texts::kNowIButtonApplication};
    const auto index = static_cast<std::size_t>(now);
    // The subject is passed on, so the new message is watched in turn. Report stores the current
    // state, which keeps the next tick from reporting the same change again.
    Report(lastSubject_ == Subject::Swipe ? *kSwipeStates[index] : *kIButtonStates[index], 0,
           lastSubject_);
}

void SimPanel::OnPluggedToggled(bool plugged) {
    if (plugged) {
        host_->Plug(path_);
        Report(panel_texts::kPluggedIn);
    } else {
        host_->Unplug(path_);
        Report(panel_texts::kUnplugged);
    }
}

// An unplugged reader has no power: a swipe or touch sends or types nothing, now or once the
// reader is back.
bool SimPanel::SaysUnplugged() {
    // Goes by the check box, not by asking the host. The action handlers call this first and stop
    // when it returns true, before the reader is touched.
    if (plugged_->isChecked()) return false;
    Report(panel_texts::kNothingWhileUnplugged);
    return true;
}

// Hands the three tracks and their status letters to the reader, which decides by its own settings
// where the swipe goes; the panel only carries out and reports that decision.
void SimPanel::OnSwipe() {
    if (SaysUnplugged()) return;
    std::array<Bytes, 3> tracks;
    std::array<std::uint8_t, 3> letters{};
    for (std::size_t t = 0; t < 3; ++t) {
        tracks[t] = ToBytes(trackData_[t]->text());
        letters[t] = static_cast<std::uint8_t>(trackStatus_[t]->currentText().at(0).toLatin1());
    }
    std::string typed;
    switch (reader_->Swipe(tracks[0], tracks[1], tracks[2], letters[0], letters[1], letters[2],
                           &typed)) {
        case Delivery::Frame:
            Report(panel_texts::kSwipeSent, 0, Subject::Swipe);
            break;
        case Delivery::Keystrokes:
            // The reader has already handled the swipe at this point. Without a text field its
            // keystrokes are discarded, not kept for later.
            if (TypeIntoFocusedField(typed)) {
                Report(panel_texts::kSwipeTyped, typed.size(), Subject::Swipe);
            } else {
                Report(panel_texts::kNoTextField, 0, Subject::Swipe);
            }
            break;
        case Delivery::Dropped:
            Report(panel_texts::kSwipeIgnored, 0, Subject::Swipe);
            break;
    }
}

void SimPanel::OnTouch() {
    if (SaysUnplugged()) return;
    const QByteArray hex = QByteArray::fromHex(romId_->text().toLatin1());
    // The copy below writes into a fixed array of eight bytes, so no other size may get past this
    // check. An empty field decodes to zero bytes and stops here.
    if (hex.size() != 8) {
        Report(panel_texts::kRomIdLength);
        return;
    }
    std::array<std::uint8_t, 8> romId{};
    std::copy(hex.begin(), hex.end(), romId.begin());
    std::string typed;
    if (reader_->TouchIButton(romId, &typed) != Delivery::Keystrokes) {
        Report(panel_texts::kTouchSent, 0, Subject::IButton);
    } else if (TypeIntoFocusedField(typed)) {
        Report(panel_texts::kTouchTyped, typed.size(), Subject::IButton);
    } else {
        Report(panel_texts::kNoTextFieldIButton, 0, Subject::IButton);
    }
}

// Needs no ROM ID. Taking the iButton away can produce keystrokes of its own, which are typed the
// same way as a touch's.
void SimPanel::OnRemove() {
    if (SaysUnplugged()) return;
    std::string typed;
    if (reader_->RemoveIButton(&typed) != Delivery::Keystrokes) {
        Report(panel_texts::kRemoved, 0, Subject::IButton);
    } else if (TypeIntoFocusedField(typed)) {
        Report(panel_texts::kRemovedTyped, typed.size(), Subject::IButton);
    } else {
        Report(panel_texts::kNoTextFieldIButton, 0, Subject::IButton);
    }
}

// Keeps a pointer to the outcome, not a copy, so only texts that outlive the panel may be passed,
// as the panel_texts constants do. The fields are filled before ShowOutcome, which reads them.
void SimPanel::Report(const LocalizedText& outcome, std::size_t count, Subject subject) {
    lastOutcome_ = &outcome;
    lastCount_ = count;
    lastSubject_ = subject;
    // Taken after the action, which may itself change it (a swipe uses up a read command).
    lastState_ = StateOf(subject);
    ShowOutcome();
}

// Needs lastOutcome_ to be set. The placeholder is looked for first because QString::arg warns
// when there is none to replace; with a count of 12, "typed %1 characters" becomes "typed 12
// characters".
void SimPanel::ShowOutcome() {
    QString text = Caption(*lastOutcome_);
    if (text.contains(QLatin1String("%1"))) text = text.arg(lastCount_);
    outcome_->setText(text);
}

// The count and state may stay behind: they are read only while an outcome is set, and the next
// Report overwrites both.
void SimPanel::ClearOutcome() {
    lastOutcome_ = nullptr;
    lastSubject_ = Subject::None;
    outcome_->clear();
}

// Held in a QPointer, which turns null when the window is destroyed; from then on nothing is
// typed.
void SimPanel::TypeInto(QWidget* window) {
    typingWindow_ = window;
}

void SimPanel::OnFocusChanged(QWidget* now) {
    // Null arrives when the focus leaves the application altogether. Focus moves inside this panel
    // or another window say nothing about the field to be typed into.
    if (now == nullptr || typingWindow_ == nullptr || now->window() != typingWindow_) return;
    // "Nothing typed, the focus is not in a text field" no longer holds.
    const bool saidNoTextField = lastOutcome_ == &panel_texts::kNoTextField ||
                                 lastOutcome_ == &panel_texts::kNoTextFieldIButton;
    // Keeps the old subject, so a later change of that side's settings still replaces this
    // message.
    if (saidNoTextField && TakesTypedText(now)) {
        Report(panel_texts::kNowFocusInTextField, 0, lastSubject_);
    }
}

bool SimPanel::TypeIntoFocusedField(const std::string& text) {
    if (typingWindow_ == nullptr) return false;
    // The focus widget of that window, not of the application: clicking Swipe or Touch has just
    // moved the application's focus to this panel.
    QWidget* target = typingWindow_->focusWidget();
    if (!TakesTypedText(target)) return false;
    // Brings the field's window to the front and gives the field the focus back. This can call
    // OnFocusChanged and briefly change the outcome; the caller's own Report comes afterwards and
    // settles it.
    target->window()->activateWindow();
    target->setFocus();
    for (const char c : text) {
        const QString keyText = (c == '\r' || c == '\n') ? QStringLiteral("\r") : QString(QChar(c));
        // No Shift is simulated, even for capitals: the field inserts the event's text, which
        // already has the right case. Events can live on the stack because sendEvent delivers them
        // before it returns.
        QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &release);
    }
    // Means that a field was there to type into; an empty text also ends here, with no key
    // pressed.
    return true;
}

}  // namespace tarsel::sim
