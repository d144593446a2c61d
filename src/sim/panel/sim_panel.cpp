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
#include <QTimer>
#include <QVBoxLayout>

#include "sim/sim_hid_host.h"
#include "sim/virtual_reader.h"

namespace tarsel::sim {
namespace {

constexpr int kRefreshMs = 500;
// Status letters a track can be read with: good, blank, and the error kinds.
constexpr const char* kTrackLetters[] = {"Y", "B", "S", "P", "E", "L"};
constexpr const char* kTrackExamples[] = {"B4000001234567899^CARDHOLDER/TEST^2512101", "4000001234567899=2512101",
                                          "0123456789"};
constexpr const char* kExampleRomId = "01 B2 C3 D4 E5 F6 00 5A";

QString Hex(std::span<const std::uint8_t> bytes) {
    QString text;
    for (const std::uint8_t byte : bytes) text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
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

QString DescribeMsr(const MsrSettings& msr) {
    static const char* kModes[] = {"HID keyboard", "HID custom", "mode 2", "mode 3"};
    QString text = QStringLiteral("MSR block: %1\n").arg(Hex(msr.ToBlock()));
    text += QStringLiteral("  interface %1, %2 data, %3 read\n")
                .arg(kModes[msr.interfaceByte & 0x03])
                .arg(msr.interfaceByte & 0x08 ? "binary" : "ASCII")
                .arg(msr.interfaceByte & 0x10 ? "command" : "automatic");
    text += QStringLiteral("  sentinels %1 %2  %3 %4  %5 %6, tracks out 0x%7, end char 0x%8\n")
                .arg(QChar(msr.sentinels[0])).arg(QChar(msr.sentinels[1]))
                .arg(QChar(msr.sentinels[2])).arg(QChar(msr.sentinels[3]))
                .arg(QChar(msr.sentinels[4])).arg(QChar(msr.sentinels[5]))
                .arg(msr.trackMask, 2, 16, QLatin1Char('0'))
                .arg(msr.endChar, 2, 16, QLatin1Char('0'));
    text += QStringLiteral("  beep 0x%1 freq %2, speed %3, decode 0x%4, filter %5, device ID %6\n")
                .arg(msr.beepFlags, 2, 16, QLatin1Char('0'))
                .arg(msr.beepFrequency)
                .arg(msr.speedIndex)
                .arg(msr.decodeMask, 2, 16, QLatin1Char('0'))
                .arg(msr.filterMode)
                .arg(QStringLiteral("%1").arg(msr.deviceId, 4, 16, QLatin1Char('0')).toUpper());
    return text;
}

QString DescribeIButton(const IButtonSettings& ibutton) {
    QString text = QStringLiteral("iButton block: %1\n").arg(Hex(ibutton.ToBlock()));
    text += QStringLiteral("  %1, %2, enable 0x%3, end char 0x%4, filter %5-%6\n")
                .arg(ibutton.modeByte & 0x01 ? "HID custom" : "keyboard")
                .arg(ibutton.modeByte & 0x02 ? "decimal" : "hex")
                .arg(ibutton.enableByte, 2, 16, QLatin1Char('0'))
                .arg(ibutton.endChar, 2, 16, QLatin1Char('0'))
                .arg(ibutton.filterStart, 2, 16, QLatin1Char('0'))
                .arg(ibutton.filterEnd, 2, 16, QLatin1Char('0'));
    text += QStringLiteral("  withdraw \"%1\", prefix \"%2\", suffix \"%3\"\n")
                .arg(Printable(ibutton.withdrawText, ibutton.withdrawLength))
                .arg(Printable(ibutton.prefixText, ibutton.prefixLength))
                .arg(Printable(ibutton.suffixText, ibutton.suffixLength));
    return text;
}

// The key a typed character stands for; text keys carry their character as the event's text.
int KeyOf(char c) {
    if (c == '\r' || c == '\n') return Qt::Key_Return;
    if (c == '\t') return Qt::Key_Tab;
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    return static_cast<unsigned char>(c);  // digits and punctuation share their Latin-1 code
}

}  // namespace

SimPanel::SimPanel(std::shared_ptr<SimHidHost> host, std::string path, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)), path_(std::move(path)), reader_(host_->Reader(path_)) {
    setWindowTitle(QStringLiteral("Virtual reader"));
    BuildControls();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { RememberFocus(now); });
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &SimPanel::RefreshSettings);
    refresh->start(kRefreshMs);
    RefreshSettings();
}

void SimPanel::BuildControls() {
    auto* device = new QGroupBox(QStringLiteral("Device"));
    plugged_ = new QCheckBox(QStringLiteral("Plugged in"));
    plugged_->setObjectName(kPlugged);
    plugged_->setChecked(true);
    reportLength_ = new QComboBox;
    reportLength_->setObjectName(kReportLength);
    reportLength_->addItem(QStringLiteral("9-byte reports"), 9);
    reportLength_->addItem(QStringLiteral("65-byte reports"), 65);
    reportLength_->setCurrentIndex(reader_->InputReportLength() == 65 ? 1 : 0);
    silent_ = new QCheckBox(QStringLiteral("Silent (never answers)"));
    silent_->setObjectName(kSilent);
    refuse_ = new QCheckBox(QStringLiteral("Refuse commands (status N)"));
    refuse_->setObjectName(kRefuse);
    auto* deviceRow = new QHBoxLayout(device);
    for (QWidget* w : {static_cast<QWidget*>(plugged_), static_cast<QWidget*>(reportLength_),
                       static_cast<QWidget*>(silent_), static_cast<QWidget*>(refuse_)}) {
        deviceRow->addWidget(w);
    }
    deviceRow->addStretch();
    connect(plugged_, &QCheckBox::toggled, this, &SimPanel::OnPluggedToggled);
    connect(reportLength_, &QComboBox::currentIndexChanged, this,
            [this] { reader_->SetReportLength(reportLength_->currentData().toInt()); });
    connect(silent_, &QCheckBox::toggled, this, [this](bool on) { reader_->SetSilent(on); });
    connect(refuse_, &QCheckBox::toggled, this, [this](bool on) { reader_->SetReplyStatus(on ? 'N' : 'Y'); });

    auto* card = new QGroupBox(QStringLiteral("Card swipe"));
    auto* cardForm = new QFormLayout(card);
    for (std::size_t t = 0; t < 3; ++t) {
        trackData_[t] = new QLineEdit(QString::fromLatin1(kTrackExamples[t]));
        trackData_[t]->setObjectName(TrackDataName(static_cast<int>(t)));
        trackStatus_[t] = new QComboBox;
        trackStatus_[t]->setObjectName(TrackStatusName(static_cast<int>(t)));
        for (const char* letter : kTrackLetters) trackStatus_[t]->addItem(QString::fromLatin1(letter));
        auto* row = new QHBoxLayout;
        row->addWidget(trackData_[t], 1);
        row->addWidget(trackStatus_[t]);
        cardForm->addRow(QStringLiteral("Track %1").arg(t + 1), row);
    }
    auto* swipe = new QPushButton(QStringLiteral("Swipe card"));
    swipe->setObjectName(kSwipe);
    swipe->setAutoDefault(false);
    cardForm->addRow(swipe);
    connect(swipe, &QPushButton::clicked, this, &SimPanel::OnSwipe);

    auto* ibutton = new QGroupBox(QStringLiteral("iButton"));
    auto* ibuttonRow = new QHBoxLayout(ibutton);
    romId_ = new QLineEdit(QString::fromLatin1(kExampleRomId));
    romId_->setObjectName(kRomId);
    romId_->setToolTip(QStringLiteral("ROM ID: family code, serial (low byte first), CRC"));
    romId_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("([0-9A-Fa-f]{2} ?){0,8}")), romId_));
    auto* touch = new QPushButton(QStringLiteral("Touch"));
    touch->setObjectName(kTouch);
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    remove->setObjectName(kRemove);
    for (QPushButton* b : {touch, remove}) b->setAutoDefault(false);
    ibuttonRow->addWidget(new QLabel(QStringLiteral("ROM ID")));
    ibuttonRow->addWidget(romId_, 1);
    ibuttonRow->addWidget(touch);
    ibuttonRow->addWidget(remove);
    connect(touch, &QPushButton::clicked, this, &SimPanel::OnTouch);
    connect(remove, &QPushButton::clicked, this, &SimPanel::OnRemove);

    settings_ = new QPlainTextEdit;
    settings_->setObjectName(kSettings);
    settings_->setReadOnly(true);
    settings_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    settings_->setMinimumHeight(150);
    outcome_ = new QLabel;
    outcome_->setObjectName(kOutcome);
    outcome_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(device);
    layout->addWidget(card);
    layout->addWidget(ibutton);
    layout->addWidget(new QLabel(QStringLiteral("What the reader holds:")));
    layout->addWidget(settings_, 1);
    layout->addWidget(outcome_);
    resize(620, 560);
}

void SimPanel::RefreshSettings() {
    const QString text = DescribeMsr(reader_->Msr()) + DescribeIButton(reader_->IButton()) +
                         (reader_->ReadArmed() ? QStringLiteral("Command-mode read armed\n") : QString());
    if (settings_->toPlainText() != text) settings_->setPlainText(text);
}

void SimPanel::OnPluggedToggled(bool plugged) {
    if (plugged) {
        host_->Plug(path_);
        Report(QStringLiteral("Plugged in."));
    } else {
        host_->Unplug(path_);
        Report(QStringLiteral("Unplugged."));
    }
}

void SimPanel::OnSwipe() {
    std::array<Bytes, 3> tracks;
    std::array<std::uint8_t, 3> letters{};
    for (std::size_t t = 0; t < 3; ++t) {
        tracks[t] = ToBytes(trackData_[t]->text());
        letters[t] = static_cast<std::uint8_t>(trackStatus_[t]->currentText().at(0).toLatin1());
    }
    std::string typed;
    switch (reader_->Swipe(tracks[0], tracks[1], tracks[2], letters[0], letters[1], letters[2], &typed)) {
        case Delivery::Frame:
            Report(QStringLiteral("Swipe sent to the application."));
            break;
        case Delivery::Keystrokes:
            TypeIntoFocusedField(typed);
            Report(QStringLiteral("The reader is a keyboard: typed %1 characters.").arg(typed.size()));
            break;
        case Delivery::Dropped:
            Report(QStringLiteral("The reader waits for a read command: swipe ignored."));
            break;
    }
}

void SimPanel::OnTouch() {
    const QByteArray hex = QByteArray::fromHex(romId_->text().toLatin1());
    if (hex.size() != 8) {
        Report(QStringLiteral("The ROM ID needs 8 bytes (16 hexadecimal digits)."));
        return;
    }
    std::array<std::uint8_t, 8> romId{};
    std::copy(hex.begin(), hex.end(), romId.begin());
    std::string typed;
    if (reader_->TouchIButton(romId, &typed) == Delivery::Keystrokes) {
        TypeIntoFocusedField(typed);
        Report(QStringLiteral("The iButton side is a keyboard: typed %1 characters.").arg(typed.size()));
    } else {
        Report(QStringLiteral("iButton number sent to the application."));
    }
}

void SimPanel::OnRemove() {
    std::string typed;
    if (reader_->RemoveIButton(&typed) == Delivery::Keystrokes) {
        TypeIntoFocusedField(typed);
        Report(QStringLiteral("iButton removed; typed %1 characters.").arg(typed.size()));
    } else {
        Report(QStringLiteral("iButton removed."));
    }
}

void SimPanel::Report(const QString& outcome) { outcome_->setText(outcome); }

void SimPanel::RememberFocus(QWidget* now) {
    if (now && now->window() != this) typingTarget_ = now;
}

void SimPanel::TypeIntoFocusedField(const std::string& text) {
    QWidget* target = typingTarget_;
    if (!target) {
        // Nothing outside this window had the focus yet: take the focus field of the first other
        // window, as a keyboard would type into whatever is in front.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != this && window->isVisible()) {
                target = window->focusWidget() ? window->focusWidget() : window;
                break;
            }
        }
    }
    if (!target) return;
    target->window()->activateWindow();
    target->setFocus();
    for (const char c : text) {
        const QString keyText = (c == '\r' || c == '\n') ? QStringLiteral("\r") : QString(QChar(c));
        QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, keyText);
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace tarsel::sim
