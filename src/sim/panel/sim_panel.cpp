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

#include <string_view>

#include "profile/profile.h"
#include "profile/profile_fields.h"
#include "sim/panel/sim_panel_texts.h"
#include "sim/sim_hid_host.h"
#include "sim/virtual_reader.h"

namespace tarsel::sim {
namespace {

constexpr int kRefreshMs = 500;
// A size that shows the settings dump whole; the window can be made smaller down to what its
// controls need, so that it fits beside the main window on a small screen.
constexpr int kStartWidth = 380;
constexpr int kStartHeight = 700;
constexpr int kSettingsMinimumHeight = 120;
// Status letters a track can be read with: good, blank, and the error kinds.
constexpr const char* kTrackLetters[] = {"Y", "B", "S", "P", "E", "L"};
constexpr const char* kTrackExamples[] = {"B4000001234567899^CARDHOLDER/TEST^2512101",
                                          "4000001234567899=2512101", "0123456789"};
constexpr const char* kExampleRomId = "01 B2 C3 D4 E5 F6 00 5A";

QString Hex(std::span<const std::uint8_t> bytes) {
    QString text;
    for (const std::uint8_t byte : bytes)
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text.trimmed();
}

QString Printable(std::span<const std::uint8_t> bytes, std::size_t length) {
    QString text;
    for (std::size_t i = 0; i < std::min(length, bytes.size()); ++i) {
        const char c = static_cast<char>(bytes[i]);
        text += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('.');
    }
    return text;
}

Bytes ToBytes(const QString& text) {
    const QByteArray latin = text.toLatin1();
    return Bytes(latin.begin(), latin.end());
}

// Picks a text's language.
QString Pick(const LocalizedText& text, UiLanguage language) {
    return QString::fromUtf8(text.In(language));
}

// End characters by the names the main window's lists give them.
constexpr std::uint8_t kEndCharNone = 0x00;
constexpr std::uint8_t kEndCharEnter = 0x58;  // HID usage of Keypad Enter
constexpr std::uint8_t kEndCharTab = 0x2B;    // HID usage of Tab

QString EndCharName(std::uint8_t endChar) {
    switch (endChar) {
        case kEndCharNone:
            return QStringLiteral("null");
        case kEndCharEnter:
            return QStringLiteral("Enter");
        case kEndCharTab:
            return QStringLiteral("Tab");
        default:
            return QStringLiteral("0x") +
                   QStringLiteral("%1").arg(endChar, 2, 16, QLatin1Char('0')).toUpper();
    }
}

// --- The settings blocks, described from their description (profile/profile_fields.h) ----------
// The firmware model keeps its own byte tables; only this window reads the blocks through the
// description, so that the two are still compared by the tests rather than shared.

// How a value stands in a line of the description.
enum class Form {
    Word,        // a choice by the window's word for it
    Characters,  // the group's characters: one blank within a subgroup, two between subgroups
    ByteHex,     // the whole byte the field is in, as two hexadecimal digits
    Number,      // the field's byte in decimal
    EndChar,     // the end character by the name the main window's lists give it
    WordHex,     // two bytes as four hexadecimal digits
    Text,        // the text's printable characters, as many as its length byte says
};

struct Slot {
    const char* path;  // a field, or for Characters a group
    Form form;
};

struct Line {
    const LocalizedText* text;
    std::array<Slot, 6> parts;
    std::size_t count;
};

// The window's words for choices, by field and choice name.
struct ChoiceWord {
    const char* path;
    const char* choice;
    const LocalizedText* word;
};
constexpr std::array<ChoiceWord, 12> kChoiceWords = {{
    {"msr.interface", "keyboard", &panel_texts::kHidKeyboard},
    {"msr.interface", "hid-custom", &panel_texts::kHidCustom},
    {"msr.interface", "mode-2", &panel_texts::kMode2},
    {"msr.interface", "mode-3", &panel_texts::kMode3},
    {"msr.dataFormat", "ascii", &panel_texts::kAscii},
    {"msr.dataFormat", "binary", &panel_texts::kBinary},
    {"msr.readMode", "auto", &panel_texts::kAutomatic},
    {"msr.readMode", "command", &panel_texts::kCommand},
    {"ibutton.interface", "keyboard", &panel_texts::kKeyboard},
    {"ibutton.interface", "hid-custom", &panel_texts::kHidCustom},
    {"ibutton.numberFormat", "hex", &panel_texts::kHex},
    {"ibutton.numberFormat", "decimal", &panel_texts::kDecimal},
}};

constexpr std::array<Line, 3> kMsrLines = {{
    {&panel_texts::kMsrInterface,
     {{{"msr.interface", Form::Word},
       {"msr.dataFormat", Form::Word},
       {"msr.readMode", Form::Word}}},
     3},
    {&panel_texts::kMsrSentinels,
     {{{"msr.tracks", Form::Characters},
       {"msr.tracks.track1.output", Form::ByteHex},
       {"msr.endChar", Form::EndChar}}},
     3},
    {&panel_texts::kMsrBeep,
     {{{"msr.beep.onGoodRead", Form::ByteHex},
       {"msr.beep.frequency", Form::Number},
       {"msr.speed", Form::Number},
       {"msr.decode.iso", Form::ByteHex},
       {"msr.filter.way", Form::Number},
       {"msr.deviceId", Form::WordHex}}},
     6},
}};
constexpr std::array<Line, 2> kIButtonLines = {{
    {&panel_texts::kIButtonMode,
     {{{"ibutton.interface", Form::Word},
       {"ibutton.numberFormat", Form::Word},
       {"ibutton.beep", Form::ByteHex},
       {"ibutton.endChar", Form::EndChar},
       {"ibutton.filter.start", Form::ByteHex},
       {"ibutton.filter.end", Form::ByteHex}}},
     6},
    {&panel_texts::kIButtonTexts,
     {{{"ibutton.withdraw", Form::Text},
       {"ibutton.prefix", Form::Text},
       {"ibutton.suffix", Form::Text}}},
     3},
}};

QString ByteHex(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString ChoiceWordOf(const ProfileField& field, std::span<const std::uint8_t> bytes,
                     UiLanguage language) {
    const auto code = static_cast<std::uint8_t>(bytes[field.offset] & field.mask);
    for (const NamedCode& choice : field.choices) {
        if (choice.code != code) continue;
        for (const ChoiceWord& word : kChoiceWords) {
            if (std::string_view(word.path) == field.path &&
                std::string_view(word.choice) == choice.name) {
                return Pick(*word.word, language);
            }
        }
    }
    return QString::number(code);
}

// A group's characters, each as the character of its byte.
QString Characters(const std::string& group, std::span<const std::uint8_t> bytes) {
    QStringList subgroups;
    for (const ProfileMember& member : ProfileMembers(group)) {
        QStringList characters;
        for (const ProfileField* field : member.fields) {
            if (field->kind == FieldKind::Character) characters << QChar(bytes[field->offset]);
        }
        if (!characters.isEmpty()) subgroups << characters.join(u' ');
    }
    return subgroups.join(QStringLiteral("  "));
}

QString SlotValue(const Slot& slot, std::span<const std::uint8_t> bytes, UiLanguage language) {
    if (slot.form == Form::Characters) return Characters(slot.path, bytes);
    const ProfileField& field = *FindProfileField(slot.path);
    const std::uint8_t byte = bytes[field.offset];
    switch (slot.form) {
        case Form::Word:
            return ChoiceWordOf(field, bytes, language);
        case Form::ByteHex:
            return ByteHex(byte);
        case Form::Number:
            return QString::number(byte);
        case Form::EndChar:
            return EndCharName(byte);
        case Form::WordHex:
            return (ByteHex(byte) + ByteHex(bytes[field.offset + 1])).toUpper();
        case Form::Text:
            return Printable(bytes.subspan(field.textOffset, field.maxBytes), byte);
        case Form::Characters:
            break;
    }
    return QString();
}

// The text with %1, %2, ... replaced in one pass, so that a value can hold a '%' of its own.
QString Fill(const QString& text, const QStringList& values) {
    QString filled;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype slot = i + 1 < text.size() ? text.at(i + 1).digitValue() - 1 : -1;
        if (text.at(i) == u'%' && slot >= 0 && slot < values.size()) {
            filled += values.at(slot);
            ++i;
        } else {
            filled += text.at(i);
        }
    }
    return filled;
}

// Settings the window leaves out on purpose, by the start of their names: it names the filter way
// only, not its boundaries.
constexpr std::array<std::string_view, 1> kLeftOut = {"msr.filter.track"};

// Whether a line shows the field (or leaves it out on purpose): by name, as part of its whole
// byte, or as one of a group's characters.
bool Shown(const ProfileField& field, std::span<const Line> lines) {
    const std::string_view path = field.path;
    for (const std::string_view start : kLeftOut) {
        if (path.substr(0, start.size()) == start) return true;
    }
    for (const Line& line : lines) {
        for (std::size_t i = 0; i < line.count; ++i) {
            const Slot& slot = line.parts[i];
            const std::string_view group = slot.path;
            if (path == group) return true;
            if (slot.form == Form::ByteHex && FindProfileField(slot.path)->offset == field.offset) {
                return true;
            }
            if (slot.form == Form::Characters && field.kind == FieldKind::Character &&
                path.substr(0, group.size() + 1) == std::string(group) + '.') {
                return true;
            }
        }
    }
    return false;
}

// A setting none of the lines shows, by its name and value in a profile document.
QString OtherSettings(FieldBlock block, const Bytes& bytes, std::span<const Line> lines,
                      UiLanguage language) {
    Profile profile;
    if (block == FieldBlock::Msr) {
        profile.msr = MsrParamBlock::FromBytes(bytes);
    } else {
        profile.ibutton = IButtonParamBlock::FromBytes(bytes);
    }
    QString text;
    for (const ProfileField& field : ProfileFields()) {
        if (field.block != block || Shown(field, lines)) continue;
        const QString value = QString::fromStdString(FieldValueText(profile, field));
        if (value.isEmpty()) continue;
        text += Fill(Pick(panel_texts::kOtherSetting, language),
                     {QString::fromLatin1(field.path), value}) +
                u'\n';
    }
    return text;
}

QString DescribeBlock(const LocalizedText& heading, FieldBlock block, const Bytes& bytes,
                      std::span<const Line> lines, UiLanguage language) {
    QString text = Pick(heading, language).arg(Hex(bytes)) + u'\n';
    for (const Line& line : lines) {
        QStringList values;
        for (std::size_t i = 0; i < line.count; ++i) {
            values << SlotValue(line.parts[i], bytes, language);
        }
        text += Fill(Pick(*line.text, language), values) + u'\n';
    }
    return text + OtherSettings(block, bytes, lines, language);
}

QString DescribeMsr(const MsrSettings& msr, UiLanguage language) {
    return DescribeBlock(panel_texts::kMsrBlock, FieldBlock::Msr, msr.ToBlock(), kMsrLines,
                         language);
}

QString DescribeIButton(const IButtonSettings& ibutton, UiLanguage language) {
    return DescribeBlock(panel_texts::kIButtonBlock, FieldBlock::IButton, ibutton.ToBlock(),
                         kIButtonLines, language);
}

// The key a typed character stands for; text keys carry their character as the event's text.
int KeyOf(char c) {
    if (c == '\r' || c == '\n') return Qt::Key_Return;
    if (c == '\t') return Qt::Key_Tab;
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    return static_cast<unsigned char>(c);  // digits and punctuation share their Latin-1 code
}

// A field that takes typed text. A keyboard's keys anywhere else act: Enter presses the default
// button, letters pick list entries.
bool TakesTypedText(const QWidget* widget) {
    if (widget == nullptr || !widget->isVisible() || !widget->isEnabled()) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return false;
}

}  // namespace

SimPanel::SimPanel(std::shared_ptr<SimHidHost> host, std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window),
      host_(std::move(host)),
      path_(std::move(path)),
      reader_(host_->Reader(path_)) {
    BuildControls();
    ApplyLanguage(UiLanguage::English);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { RememberFocus(now); });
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

void SimPanel::BuildControls() {
    deviceGroup_ = new QGroupBox;
    plugged_ = new QCheckBox;
    plugged_->setObjectName(kPlugged);
    plugged_->setChecked(true);
    reportLength_ = new QComboBox;
    reportLength_->setObjectName(kReportLength);
    reportLength_->addItem(QString(), 9);
    reportLength_->addItem(QString(), 65);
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
        for (const char* letter : kTrackLetters)
            trackStatus_[t]->addItem(QString::fromLatin1(letter));
        auto* row = new QHBoxLayout;
        row->addWidget(trackData_[t], 1);
        row->addWidget(trackStatus_[t]);
        trackLabels_[t] = new QLabel;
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
    connect(romId_, &QLineEdit::textChanged, this, [this] {
        if (lastOutcome_ == &panel_texts::kRomIdLength) ClearOutcome();
    });
    connect(remove_, &QPushButton::clicked, this, &SimPanel::OnRemove);

    settings_ = new QPlainTextEdit;
    settings_->setObjectName(kSettings);
    settings_->setReadOnly(true);
    settings_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    settings_->setMinimumHeight(kSettingsMinimumHeight);
    holdsLabel_ = new QLabel;
    holdsLabel_->setBuddy(settings_);
    outcome_ = new QLabel;
    outcome_->setObjectName(kOutcome);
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

void SimPanel::RefreshSettings() {
    const QString text =
        DescribeMsr(reader_->Msr(), language_) + DescribeIButton(reader_->IButton(), language_) +
        (reader_->ReadArmed() ? Caption(panel_texts::kReadArmed) + u'\n' : QString());
    if (settings_->toPlainText() != text) settings_->setPlainText(text);
    ReplaceOutcomeThatNoLongerHolds();
}

int SimPanel::StateOf(Subject subject) const {
    switch (subject) {
        case Subject::Swipe: {
            // As the reader decides where a swipe goes: typed, sent, or (command read mode) only
            // after a read command.
            const std::uint8_t interfaceByte = reader_->Msr().interfaceByte;
            if ((interfaceByte & 0x03) == 0) return kMsrKeyboard;
            if ((interfaceByte & 0x10) == 0) return kMsrApplication;
            return reader_->ReadArmed() ? kMsrArmed : kMsrWaits;
        }
        case Subject::IButton:
            return (reader_->IButton().modeByte & 0x01) ? kIButtonApplication : kIButtonKeyboard;
        case Subject::None:
            break;
    }
    return 0;
}

void SimPanel::ReplaceOutcomeThatNoLongerHolds() {
    if (lastOutcome_ == nullptr || lastSubject_ == Subject::None) return;
    const int now = StateOf(lastSubject_);
    if (now == lastState_) return;
    static const LocalizedText* const kSwipeStates[] = {
        &panel_texts::kNowMsrKeyboard, &panel_texts::kNowMsrApplication, &panel_texts::kNowMsrWaits,
        &panel_texts::kNowMsrArmed};
    static const LocalizedText* const kIButtonStates[] = {&panel_texts::kNowIButtonKeyboard,
                                                          &panel_texts::kNowIButtonApplication};
    const auto index = static_cast<std::size_t>(now);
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
    if (plugged_->isChecked()) return false;
    Report(panel_texts::kNothingWhileUnplugged);
    return true;
}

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

void SimPanel::Report(const LocalizedText& outcome, std::size_t count, Subject subject) {
    lastOutcome_ = &outcome;
    lastCount_ = count;
    lastSubject_ = subject;
    // Taken after the action, which may itself change it (a swipe uses up a read command).
    lastState_ = StateOf(subject);
    ShowOutcome();
}

void SimPanel::ShowOutcome() {
    QString text = Caption(*lastOutcome_);
    if (text.contains(QLatin1String("%1"))) text = text.arg(lastCount_);
    outcome_->setText(text);
}

void SimPanel::ClearOutcome() {
    lastOutcome_ = nullptr;
    lastSubject_ = Subject::None;
    outcome_->clear();
}

void SimPanel::RememberFocus(QWidget* now) {
    if (now == nullptr || now->window() == this) return;
    typingTarget_ = now;
    // "Nothing typed, the focus is not in a text field" no longer holds.
    const bool saidNoTextField = lastOutcome_ == &panel_texts::kNoTextField ||
                                 lastOutcome_ == &panel_texts::kNoTextFieldIButton;
    if (saidNoTextField && TakesTypedText(now)) {
        Report(panel_texts::kNowFocusInTextField, 0, lastSubject_);
    }
}

bool SimPanel::TypeIntoFocusedField(const std::string& text) {
    QWidget* target = typingTarget_;
    if (!target) {
        // Nothing outside this window had the focus yet: take the focus widget of the first
        // other window, as a keyboard types into whatever is in front.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != this && window->isVisible()) {
                target = window->focusWidget();
                break;
            }
        }
    }
    if (!TakesTypedText(target)) return false;
    target->window()->activateWindow();
    target->setFocus();
    for (const char c : text) {
        const QString keyText = (c == '\r' || c == '\n') ? QStringLiteral("\r") : QString(QChar(c));
        QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &release);
    }
    return true;
}

}  // namespace tarsel::sim
