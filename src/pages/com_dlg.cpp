#include "pages/com_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/blocking_exchange.h"
#include "app/colours.h"
#include "app/command_interlock.h"
#include "app/controls.h"
#include "app/hex_entry.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/com_dlg_texts.h"
#include "protocol/hex_text.h"
#include "protocol/identification.h"

namespace tarsel {

namespace texts = com_texts;

namespace {

// List 1018: the end character the packet ends with.
enum EndCharItem : int {
    kEndCharEnterItem = 0,
    kEndCharTabItem = 1,
    kEndCharUserItem = 2,
    kEndCharNullItem = 3
};
// The user's end character is two hexadecimal digits; a sentinel is one character.
constexpr int kUserEndCharDigits = 2;
constexpr int kSentinelLength = 1;
// Device ID: two or four hexadecimal digits (one or two bytes).
constexpr int kDeviceIdShortDigits = 2;
constexpr int kDeviceIdDigits = 4;
// Filter fields: one character in character range, a decimal position in position range.
constexpr int kCharacterRangeLength = 1;
constexpr int kPositionRangeLength = 2;
// List 1024 offers every speed code, list 1144 the frequency codes from BEEP_FREQUENCY_MIN up.
constexpr int kSpeedCodeCount = 256;
constexpr int kBeepFrequencyMax = 255;
// Buffers the reader's answers are read into (zero-filled, read as zero-terminated texts).
constexpr std::size_t kVersionBufferSize = 200;
// A character this page sends as one byte: the reader has no wider characters.
constexpr char kPrintableAsciiPattern[] = "[\\x20-\\x7E]?";

constexpr std::array<const char*, 6> kSentinelIds = {"1008", "1009", "1010",
                                                     "1011", "1012", "1013"};
constexpr std::array<const char*, 3> kTrackOutIds = {"1015", "1016", "1017"};
constexpr std::array<const char*, 3> kSentinelRowIds = {"1034", "1035", "1036"};
constexpr std::array<const char*, 5> kDecodeIds = {"1150", "1146", "1151", "1152", "1153"};
constexpr std::array<std::uint8_t, 5> kDecodeBits = {DECODE_ISO, DECODE_AAMVA, DECODE_CADMV,
                                                     DECODE_RAW, DECODE_JIS2};
constexpr std::array<std::uint8_t, 3> kTrackOutBits = {TRACK_OUT_1, TRACK_OUT_2, TRACK_OUT_3};
constexpr std::array<const char*, 3> kFilterTrackIds = {"1076", "1077", "1078"};

// The six filter boundaries in filterBytes order: group box, check box, label, edit box.
struct BoundaryIds {
    const char* group;
    const char* check;
    const char* label;
    const char* edit;
};
constexpr std::array<BoundaryIds, CComDlg::kBoundaryCount> kBoundaryIds = {{
    {"1064", "1083", "1066", "1060"},  // track 1 start
    {"1065", "1084", "1067", "1062"},  // track 1 end
    {"1069", "1085", "1070", "1061"},  // track 2 start
    {"1071", "1086", "1073", "1072"},  // track 2 end
    {"1074", "1087", "1079", "1075"},  // track 3 start
    {"1080", "1088", "1082", "1081"},  // track 3 end
}};

template <typename Widget>
Widget* NamedControl(Widget* widget, const char* id) {
    widget->setObjectName(QString::fromLatin1(id));
    return widget;
}

QPushButton* CommandButton(QWidget* parent, const char* id) {
    auto* button = NamedControl(new QPushButton(parent), id);
    // Enter in a field must not press a button the user did not aim at.
    button->setAutoDefault(false);
    return button;
}

QString TemplateText(const char* id) {
    for (const auto& [controlId, text] : texts::kTemplateTexts) {
        if (QLatin1String(controlId) == QLatin1String(id)) return QString::fromUtf8(text);
    }
    return QString();
}

// A reader byte shown as text: one Latin-1 character, and nothing for 0 (the byte ends a
// zero-terminated text).
QString ByteAsText(std::uint8_t byte) {
    return byte == 0 ? QString() : QString(QChar::fromLatin1(static_cast<char>(byte)));
}

// The byte a field's first character stands for, 0 for an empty field. A character the reader
// showed (Latin-1) goes back as the same byte; anything wider as the first byte of its UTF-8 form.
std::uint8_t FirstCharacterByte(const QString& text) {
    if (text.isEmpty()) return 0;
    const QChar first = text.at(0);
    if (first.unicode() <= 0xFF) return static_cast<std::uint8_t>(first.unicode());
    return static_cast<std::uint8_t>(QString(first).toUtf8().at(0));
}

// A field read as a signed decimal number in the way of atoi: leading blanks, one optional sign,
// then digits up to the first other character; 0 when no digit follows the sign (so "+-5" is no
// number and reads 0). nullopt when the digits do not fit in a long.
std::optional<long> DecimalTextValue(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    std::string_view digits(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) {
        digits.remove_prefix(1);
    }
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars would take a second minus sign as part of the number.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
    long value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// HexTextToByte on a field's text, one byte per character.
std::uint8_t HexFieldToByte(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return HexTextToByte(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SelectQuietly(QComboBox* list, int index) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void CheckQuietly(QCheckBox* check, bool checked) {
    const QSignalBlocker quiet(check);
    check->setChecked(checked);
}

}  // namespace

// The order of the rows is the order of read-back and of apply-all's checks.
using Block = MsrParamBlock;
const std::array<CComDlg::BlockBinding, 10> CComDlg::kBlockBindings = {{
    {texts::kInterfaceField, Block::kInterfaceByteOffset, Block::kT1StartSentinelOffset,
     &CComDlg::ShowInterface, &CComDlg::CollectInterface},
    {texts::kSentinelField, Block::kT1StartSentinelOffset, Block::kTrackMaskOffset,
     &CComDlg::ShowSentinels, &CComDlg::CollectSentinels},
    {texts::kTrackMaskField, Block::kTrackMaskOffset, Block::kEndCharOffset,
     &CComDlg::ShowTrackMask, &CComDlg::CollectTrackMask},
    {texts::kEndCharField, Block::kEndCharOffset, Block::kBeepFlagsOffset, &CComDlg::ShowEndChar,
     &CComDlg::CollectEndChar},
    {texts::kBeepFlagsField, Block::kBeepFlagsOffset, Block::kSpeedIndexOffset,
     &CComDlg::ShowBeepFlags, &CComDlg::CollectBeepFlags},
    {texts::kSpeedField, Block::kSpeedIndexOffset, Block::kDecodeMaskOffset, &CComDlg::ShowSpeed,
     &CComDlg::CollectSpeed},
    {texts::kDecodeField, Block::kDecodeMaskOffset, Block::kFilterModeOffset,
     &CComDlg::ShowDecodeMask, &CComDlg::CollectDecodeMask},
    {texts::kFilterField, Block::kFilterModeOffset, Block::kDeviceIdOffset, &CComDlg::ShowFilter,
     &CComDlg::CollectFilter},
    {texts::kDeviceIdField, Block::kDeviceIdOffset, Block::kBeepFrequencyOffset,
     &CComDlg::ShowDeviceId, &CComDlg::CollectDeviceId},
    {texts::kFrequencyField, Block::kBeepFrequencyOffset, Block::kSize, &CComDlg::ShowBeepFrequency,
     &CComDlg::CollectBeepFrequency},
}};

CComDlg::CComDlg(CTarselDemoDlg* mainWindow, QWidget* parent) : CPage(mainWindow, parent) {
    CreateControls();
    OnInitDialog();
    WireHandlers();
    connect(mainWindow, &CTarselDemoDlg::ReaderIdentified, this, &CComDlg::OnReaderIdentified);
}

// --- Controls and layout -------------------------------------------------------------------------

void CComDlg::CreateControls() {
    // Interface and data format
    auto* interfaceGroup = NamedControl(new QGroupBox(this), "1030");
    auto* interfaceLabel = NamedControl(new QLabel(interfaceGroup), "1031");
    auto* dataFormatLabel = NamedControl(new QLabel(interfaceGroup), "1032");
    auto* readModeLabel = NamedControl(new QLabel(interfaceGroup), "1033");
    interfaceList_ = NamedControl(new QComboBox(interfaceGroup), "1006");
    dataFormatList_ = NamedControl(new QComboBox(interfaceGroup), "1007");
    readModeList_ = NamedControl(new QComboBox(interfaceGroup), "1014");
    for (const char* item : texts::kInterfaceItems)
        interfaceList_->addItem(QString::fromLatin1(item));
    for (const char* item : texts::kDataFormatItems)
        dataFormatList_->addItem(QString::fromLatin1(item));
    auto* setInterface = CommandButton(interfaceGroup, "1005");
    interfaceLabel->setBuddy(interfaceList_);
    dataFormatLabel->setBuddy(dataFormatList_);
    readModeLabel->setBuddy(readModeList_);
    auto* interfaceGrid = new QGridLayout(interfaceGroup);
    interfaceGrid->addWidget(interfaceLabel, 0, 0);
    interfaceGrid->addWidget(interfaceList_, 0, 1);
    interfaceGrid->addWidget(dataFormatLabel, 1, 0);
    interfaceGrid->addWidget(dataFormatList_, 1, 1);
    interfaceGrid->addWidget(readModeLabel, 2, 0);
    interfaceGrid->addWidget(readModeList_, 2, 1);
    interfaceGrid->addWidget(setInterface, 3, 0, 1, 2);
    interfaceGrid->setColumnStretch(1, 1);

    // Output tracks, sentinels and end character
    auto* trackGroup = NamedControl(new QGroupBox(this), "1048");
    auto* trackGrid = new QGridLayout(trackGroup);
    auto* startHeader = NamedControl(new QLabel(TemplateText("1037"), trackGroup), "1037");
    auto* endHeader = NamedControl(new QLabel(TemplateText("1038"), trackGroup), "1038");
    startHeader->setAlignment(Qt::AlignCenter);
    endHeader->setAlignment(Qt::AlignCenter);
    trackGrid->addWidget(startHeader, 0, 2);
    trackGrid->addWidget(endHeader, 0, 3);
    for (std::size_t track = 0; track < 3; ++track) {
        const int row = static_cast<int>(track) + 1;
        trackOutChecks_[track] = NamedControl(new QCheckBox(trackGroup), kTrackOutIds[track]);
        sentinelRowLabels_[track] = NamedControl(new QLabel(trackGroup), kSentinelRowIds[track]);
        trackGrid->addWidget(trackOutChecks_[track], row, 0);
        trackGrid->addWidget(sentinelRowLabels_[track], row, 1);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t index = track * 2 + side;
            auto* edit = NamedControl(new QLineEdit(trackGroup), kSentinelIds[index]);
            edit->setAlignment(Qt::AlignCenter);
            edit->setMaximumWidth(48);
            // The reader takes a sentinel as one byte: one printable ASCII character.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QString::fromLatin1(kPrintableAsciiPattern)), edit));
            sentinelEdits_[index] = edit;
            trackGrid->addWidget(edit, row, 2 + static_cast<int>(side));
        }
        sentinelRowLabels_[track]->setBuddy(sentinelEdits_[track * 2]);
    }
    auto* endCharLabel = NamedControl(new QLabel(trackGroup), "1039");
    endCharList_ = NamedControl(new QComboBox(trackGroup), "1018");
    for (const char* item : texts::kEndCharItems) endCharList_->addItem(QString::fromLatin1(item));
    endCharLabel->setBuddy(endCharList_);
    userEndCharLabel_ = NamedControl(new QLabel(trackGroup), "1040");
    userEndCharEdit_ = NamedControl(new QLineEdit(trackGroup), "1019");
    userEndCharEdit_->setAlignment(Qt::AlignCenter);
    userEndCharEdit_->setMaximumWidth(60);
    MakeHexEntryField(userEndCharEdit_);
    userEndCharLabel_->setBuddy(userEndCharEdit_);
    auto* setTrackOutput = CommandButton(trackGroup, "1020");
    trackGrid->addWidget(endCharLabel, 4, 0, 1, 2);
    trackGrid->addWidget(endCharList_, 4, 2, 1, 2);
    trackGrid->addWidget(userEndCharLabel_, 5, 0, 1, 2);
    trackGrid->addWidget(userEndCharEdit_, 5, 2, 1, 2);
    trackGrid->addWidget(setTrackOutput, 6, 0, 1, 4);
    trackGrid->setColumnStretch(1, 1);

    // Buzzer
    auto* beepGroup = NamedControl(new QGroupBox(this), "1041");
    beepOnGoodCheck_ = NamedControl(new QCheckBox(beepGroup), "1051");
    beepOnBadCheck_ = NamedControl(new QCheckBox(beepGroup), "1052");
    auto* frequencyLabel = NamedControl(new QLabel(beepGroup), "1154");
    beepFrequencyList_ = NamedControl(new QComboBox(beepGroup), "1144");
    frequencyLabel->setBuddy(beepFrequencyList_);
    auto* setBeep = CommandButton(beepGroup, "1021");
    auto* beepGrid = new QGridLayout(beepGroup);
    beepGrid->addWidget(beepOnGoodCheck_, 0, 0, 1, 2);
    beepGrid->addWidget(beepOnBadCheck_, 1, 0, 1, 2);
    beepGrid->addWidget(frequencyLabel, 2, 0);
    beepGrid->addWidget(beepFrequencyList_, 2, 1);
    beepGrid->addWidget(setBeep, 3, 0, 1, 2);
    beepGrid->setColumnStretch(1, 1);

    // Transfer speed
    auto* speedGroup = NamedControl(new QGroupBox(this), "1043");
    auto* speedLabel = NamedControl(new QLabel(speedGroup), "1044");
    speedList_ = NamedControl(new QComboBox(speedGroup), "1024");
    speedLabel->setBuddy(speedList_);
    auto* setSpeed = CommandButton(speedGroup, "1023");
    auto* speedRow = new QHBoxLayout(speedGroup);
    speedRow->addWidget(speedLabel);
    speedRow->addWidget(speedList_, 1);
    speedRow->addWidget(setSpeed);

    // Decode modes
    auto* decodeGroup = NamedControl(new QGroupBox(this), "1155");
    auto* decodeGrid = new QGridLayout(decodeGroup);
    for (std::size_t mode = 0; mode < kDecodeIds.size(); ++mode) {
        decodeChecks_[mode] = NamedControl(
            new QCheckBox(TemplateText(kDecodeIds[mode]), decodeGroup), kDecodeIds[mode]);
        decodeGrid->addWidget(decodeChecks_[mode], static_cast<int>(mode / 3),
                              static_cast<int>(mode % 3));
    }
    auto* setDecode = CommandButton(decodeGroup, "1147");
    decodeGrid->addWidget(setDecode, 2, 0, 1, 3);

    // Device ID
    auto* deviceIdGroup = NamedControl(new QGroupBox(this), "1156");
    auto* deviceIdLabel = NamedControl(new QLabel(deviceIdGroup), "1025");
    deviceIdEdit_ = NamedControl(new QLineEdit(deviceIdGroup), "1148");
    deviceIdEdit_->setAlignment(Qt::AlignCenter);
    deviceIdEdit_->setMinimumWidth(56);
    deviceIdEdit_->setMaximumWidth(80);
    MakeHexEntryField(deviceIdEdit_);
    deviceIdLabel->setBuddy(deviceIdEdit_);
    auto* setDeviceId = CommandButton(deviceIdGroup, "1149");
    auto* deviceIdRow = new QHBoxLayout(deviceIdGroup);
    deviceIdRow->addWidget(deviceIdLabel);
    deviceIdRow->addWidget(deviceIdEdit_);
    deviceIdRow->addWidget(setDeviceId, 1);

    // Data filter
    characterRangeValidator_ = new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kPrintableAsciiPattern)), this);
    auto* filterGroup = NamedControl(new QGroupBox(this), "1054");
    auto* filterWayLabel = NamedControl(new QLabel(filterGroup), "1063");
    filterWayList_ = NamedControl(new QComboBox(filterGroup), "1058");
    filterWayLabel->setBuddy(filterWayList_);
    auto* setFilter = CommandButton(filterGroup, "1068");
    auto* filterWayRow = new QHBoxLayout;
    filterWayRow->addWidget(filterWayLabel);
    filterWayRow->addWidget(filterWayList_, 1);
    filterWayRow->addWidget(setFilter);
    auto* filterLayout = new QVBoxLayout(filterGroup);
    filterLayout->addLayout(filterWayRow);
    for (std::size_t track = 0; track < 3; ++track) {
        auto* trackBox = NamedControl(new QGroupBox(filterGroup), kFilterTrackIds[track]);
        filterTrackGroups_[track] = trackBox;
        auto* trackRow = new QHBoxLayout(trackBox);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t index = track * 2 + side;
            const BoundaryIds& ids = kBoundaryIds[index];
            FilterBoundary& row = boundaries_[index];
            row.group = NamedControl(new QGroupBox(trackBox), ids.group);
            row.check = NamedControl(new QCheckBox(row.group), ids.check);
            row.label = NamedControl(new QLabel(row.group), ids.label);
            row.edit = NamedControl(new QLineEdit(row.group), ids.edit);
            row.edit->setMinimumWidth(32);
            row.edit->setMaximumWidth(56);
            row.label->setBuddy(row.edit);
            auto* grid = new QGridLayout(row.group);
            grid->addWidget(row.check, 0, 0, 1, 2);
            grid->addWidget(row.label, 1, 0);
            grid->addWidget(row.edit, 1, 1);
            grid->setColumnStretch(0, 1);
            trackRow->addWidget(row.group, 1);
        }
        filterLayout->addWidget(trackBox);
    }
    filterLayout->addStretch(1);

    // Reader operations
    auto* commandGroup = NamedControl(new QGroupBox(this), "1029");
    auto* commandRow = new QHBoxLayout(commandGroup);
    for (const char* id : {"1004", "1045", "1047", "1143", "1046"}) {
        commandRow->addWidget(CommandButton(commandGroup, id), 1);
    }

    // Three columns with the reader operations under them; the filter, the widest group, takes
    // the spare width when the window grows, and spare height stays below everything.
    auto* left = new QVBoxLayout;
    left->addWidget(interfaceGroup);
    left->addWidget(trackGroup);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(beepGroup);
    middle->addWidget(speedGroup);
    middle->addWidget(decodeGroup);
    middle->addWidget(deviceIdGroup);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(filterGroup);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle, 3);
    columns->addLayout(right, 5);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(commandGroup);
    // Named after a read-back that the controls cannot show exactly; hidden otherwise.
    readBackNote_ = new QLabel(this);
    readBackNote_->setObjectName(QStringLiteral("readBackNote"));
    readBackNote_->setTextFormat(Qt::PlainText);
    readBackNote_->setWordWrap(true);
    QPalette noteColours = readBackNote_->palette();
    noteColours.setColor(QPalette::WindowText, ToQColor(kFailureColour));
    readBackNote_->setPalette(noteColours);
    readBackNote_->hide();
    page->addWidget(readBackNote_);
    page->addStretch(1);
}

void CComDlg::OnInitDialog() {
    SelectQuietly(interfaceList_, 0);
    SelectQuietly(dataFormatList_, 0);
    SelectQuietly(endCharList_, kEndCharEnterItem);

    for (int code = 0; code < kSpeedCodeCount; ++code) speedList_->addItem(QString::number(code));
    SelectQuietly(speedList_, 0);

    for (std::size_t index = 0; index < sentinelEdits_.size(); ++index) {
        sentinelEdits_[index]->setMaxLength(kSentinelLength);
        sentinelEdits_[index]->setText(ByteAsText(kDefaultTrackSentinels[index]));
    }

    userEndCharLabel_->hide();
    userEndCharEdit_->hide();
    for (QCheckBox* check : trackOutChecks_) CheckQuietly(check, true);

    userEndCharEdit_->setMaxLength(kUserEndCharDigits);
    CheckQuietly(beepOnBadCheck_, true);
    CheckQuietly(beepOnGoodCheck_, true);

    for (int frequency = BEEP_FREQUENCY_MIN; frequency <= kBeepFrequencyMax; ++frequency) {
        beepFrequencyList_->addItem(QString::number(frequency));
    }
    if (beepFrequencyList_->count() > 0) SelectQuietly(beepFrequencyList_, 0);

    for (QCheckBox* check : decodeChecks_) CheckQuietly(check, true);

    deviceIdEdit_->setMaxLength(kDeviceIdDigits);

    if (readModeList_->count() > 0) SelectQuietly(readModeList_, 0);
    // List 1058 stays empty until the first language is applied, which also closes the filter.
}

void CComDlg::WireHandlers() {
    const auto button = [this](const char* id) {
        return FindControlAs<QPushButton>(this, QString::fromLatin1(id));
    };
    connect(button("1004"), &QPushButton::clicked, this, &CComDlg::DetectDevice);
    connect(button("1005"), &QPushButton::clicked, this, &CComDlg::SetInterface);
    connect(button("1020"), &QPushButton::clicked, this, &CComDlg::SetTrackOutput);
    connect(button("1021"), &QPushButton::clicked, this, &CComDlg::SetBuzzer);
    connect(button("1023"), &QPushButton::clicked, this, &CComDlg::SetSpeed);
    connect(button("1045"), &QPushButton::clicked, this, &CComDlg::ClearCache);
    connect(button("1046"), &QPushButton::clicked, this, &CComDlg::RestoreDefaults);
    connect(button("1047"), &QPushButton::clicked, this, &CComDlg::ReadBackMsrSettings);
    connect(button("1068"), &QPushButton::clicked, this, &CComDlg::SetDataFilter);
    connect(button("1143"), &QPushButton::clicked, this, &CComDlg::ApplyAllMsrSettings);
    connect(button("1147"), &QPushButton::clicked, this, &CComDlg::SetDecodeModes);
    connect(button("1149"), &QPushButton::clicked, this, &CComDlg::SetDeviceId);
    connect(endCharList_, &QComboBox::activated, this, &CComDlg::ShowUserEndChar);
    connect(filterWayList_, &QComboBox::activated, this, &CComDlg::UpdateFilterWay);
    for (std::size_t index = 0; index < boundaries_.size(); ++index) {
        connect(boundaries_[index].check, &QCheckBox::toggled, this,
                [this, index](bool checked) { OnFilterBoundaryToggled(index, checked); });
    }
    connect(deviceIdEdit_, &QLineEdit::textEdited, this,
            [this] { deviceIdSource_ = DeviceIdSource::Operator; });
}

void CComDlg::OnReaderIdentified() {
    // An untouched field sends back the ID the reader has, not 0000: it shows the ID of the
    // reader last opened until a block or the operator puts something else there.
    if (deviceIdSource_ != DeviceIdSource::Initial && deviceIdSource_ != DeviceIdSource::Connect) {
        return;
    }
    const std::optional<std::uint16_t> id = MainWindow()->ReaderDeviceId();
    // Without an answer the field must not keep another reader's ID.
    deviceIdEdit_->setText(id ? QString::asprintf("%04X", static_cast<unsigned>(*id)) : QString());
    deviceIdSource_ = id ? DeviceIdSource::Connect : DeviceIdSource::Initial;
}

void CComDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
    for (std::size_t track = 0; track < sentinelRowLabels_.size(); ++track) {
        const QString row = sentinelRowLabels_[track]->text();
        sentinelEdits_[track * 2]->setAccessibleName(
            row + QString::fromLatin1(texts::kStartSentinelSuffix));
        sentinelEdits_[track * 2 + 1]->setAccessibleName(
            row + QString::fromLatin1(texts::kEndSentinelSuffix));
    }
    RefillComboBox(readModeList_, texts::kReadModeItems, language);
    RefillComboBox(filterWayList_, texts::kFilterWayItems, language);
    UpdateFilterWay(std::max(filterWayList_->currentIndex(), 0));
    ShowReadBackNote(language);
}

// --- Filter arrangement
// ---------------------------------------------------------------------------

void CComDlg::SetFilterFieldLimit(int way) {
    const bool characterRange = way == FILTER_CHARACTER_RANGE;
    const int limit = characterRange ? kCharacterRangeLength : kPositionRangeLength;
    for (const FilterBoundary& row : boundaries_) {
        // The limit is for typing only: a shorter limit would cut what the field holds (a
        // position of two or three digits when the way turns to character range).
        row.edit->setMaxLength(std::max(limit, static_cast<int>(row.edit->text().size())));
        // A character goes out as one 7-bit byte; a position is read as a number when sent.
        row.edit->setValidator(characterRange ? characterRangeValidator_ : nullptr);
    }
}

std::optional<std::uint8_t> CComDlg::BoundaryValue(std::size_t boundary, int way) const {
    const QString text = boundaries_[boundary].edit->text();
    if (way == FILTER_CHARACTER_RANGE) {
        if (text.isEmpty()) return std::uint8_t{0};
        // The reader keeps the character in seven bits beside FILTER_ENABLED: a wider one would
        // go out as another letter.
        if (text.at(0).unicode() > 0x7F) return std::nullopt;
        return static_cast<std::uint8_t>(text.at(0).unicode());
    }
    if (way == FILTER_POSITION_RANGE) {
        // A position is one byte: a larger or negative number would wrap to another one.
        const std::optional<long> position = DecimalTextValue(text);
        if (!position || *position < 0 || *position > 0xFF) return std::nullopt;
        return static_cast<std::uint8_t>(*position);
    }
    return std::uint8_t{0};
}

QComboBox* CComDlg::FirstListWithoutSelection() const {
    for (QComboBox* list : {interfaceList_, dataFormatList_, readModeList_, endCharList_,
                            speedList_, filterWayList_, beepFrequencyList_}) {
        if (list->currentIndex() == -1) return list;
    }
    return nullptr;
}

void CComDlg::UpdateFilterWay(int way) {
    const bool open = way == FILTER_CHARACTER_RANGE || way == FILTER_POSITION_RANGE;
    if (open) {
        for (QGroupBox* group : filterTrackGroups_) group->setEnabled(true);
        for (const FilterBoundary& row : boundaries_) {
            row.group->setEnabled(true);
            row.check->setEnabled(true);
        }
        SetFilterFieldLimit(way);
        return;
    }
    for (QGroupBox* group : filterTrackGroups_) group->setEnabled(false);
    for (const FilterBoundary& row : boundaries_) {
        row.group->setEnabled(false);
        row.check->setEnabled(false);
        ClearBoundaryRow(row);
    }
}

void CComDlg::SetBoundaryRowOpen(const FilterBoundary& row, bool open) {
    row.label->setEnabled(open);
    row.edit->setEnabled(open);
}

void CComDlg::ClearBoundaryRow(const FilterBoundary& row) {
    CheckQuietly(row.check, false);
    SetBoundaryRowOpen(row, false);
    row.edit->clear();
}

void CComDlg::ShowBoundaryValue(const FilterBoundary& row, const QString& text) {
    row.group->setEnabled(true);
    row.check->setEnabled(true);
    CheckQuietly(row.check, true);
    SetBoundaryRowOpen(row, true);
    // A position can need a third digit; the field never cuts what the reader holds.
    if (text.size() > row.edit->maxLength()) row.edit->setMaxLength(static_cast<int>(text.size()));
    row.edit->setText(text);
}

void CComDlg::OnFilterBoundaryToggled(std::size_t boundary, bool checked) {
    const FilterBoundary& row = boundaries_[boundary];
    SetBoundaryRowOpen(row, checked);
    if (!checked) row.edit->clear();
}

void CComDlg::ShowUserEndChar() {
    const int selected = endCharList_->currentIndex();
    if (selected == -1) return;
    // Hiding keeps the text, so choosing "Sel-define" again brings it back.
    const bool userDefined = selected == kEndCharUserItem;
    userEndCharLabel_->setVisible(userDefined);
    userEndCharEdit_->setVisible(userDefined);
}

// --- Shared readings
// ------------------------------------------------------------------------------

std::array<std::uint8_t, 6> CComDlg::Sentinels() const {
    std::array<std::uint8_t, 6> sentinels{};
    for (std::size_t index = 0; index < sentinels.size(); ++index) {
        sentinels[index] = FirstCharacterByte(sentinelEdits_[index]->text());
    }
    return sentinels;
}

bool CComDlg::DecodeModeChosen() const {
    return std::any_of(decodeChecks_.begin(), decodeChecks_.end(),
                       [](const QCheckBox* check) { return check->isChecked(); });
}

// --- Handlers
// -------------------------------------------------------------------------------------

void CComDlg::DetectDevice() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        std::array<std::uint8_t, kVersionBufferSize> version{};
        const Result result =
            RunBlockingExchange([&] { return CMD_GET_VERSION(main.GetDeviceHandle(), version); });
        const UiLanguage language = main.GetUiLanguage();
        if (result != RESULT_OK) {
            main.ReportFailureWithBox(Pick(texts::kDetectDevice.failure, language));
            return;
        }
        // The reader's text is zero-terminated; the last byte of the buffer always stays 0.
        const auto end = std::find(version.begin(), version.end() - 1, std::uint8_t{0});
        const QString versionText = QString::fromLatin1(
            reinterpret_cast<const char*>(version.data()), std::distance(version.begin(), end));
        main.ShowSuccess(Pick(texts::kDetectDevice.success, language)
                             .replace(QStringLiteral("%s"), versionText));
    });
}

void CComDlg::SetInterface() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const int interfaceMode = interfaceList_->currentIndex();
        const int format = dataFormatList_->currentIndex();
        const int readMode = readModeList_->currentIndex();
        for (const QComboBox* list : {interfaceList_, dataFormatList_, readModeList_}) {
            if (list->currentIndex() == -1) {
                ReportNoSelection(list);
                return;
            }
        }
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_INTERFACE(main.GetDeviceHandle(), interfaceMode, format != 0 ? 1 : 0,
                                     static_cast<std::uint32_t>(readMode));
        });
        main.ReportOutcome(result, texts::kSetInterface.success, texts::kSetInterface.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetTrackOutput() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        const std::array<std::uint8_t, 6> sentinels = Sentinels();
        const int selected = endCharList_->currentIndex();
        if (selected == -1) {
            ReportNoSelection(endCharList_);
            return;
        }
        std::uint8_t endChar = END_CHAR_NONE;
        if (selected == kEndCharEnterItem) {
            endChar = END_CHAR_ENTER;
        } else if (selected == kEndCharTabItem) {
            endChar = END_CHAR_TAB;
        } else if (selected == kEndCharUserItem) {
            const QString text = userEndCharEdit_->text();
            if (text.size() != kUserEndCharDigits) {
                main.ReportFailureWithBox(Pick(texts::kSelfDefineEndChar, main.GetUiLanguage()));
                userEndCharEdit_->setFocus();
                return;
            }
            endChar = HexFieldToByte(text);
        }
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_TRACK_OUTPUT(
                main.GetDeviceHandle(), sentinels[0], sentinels[1], sentinels[2], sentinels[3],
                sentinels[4], sentinels[5], trackOutChecks_[0]->isChecked(),
                trackOutChecks_[1]->isChecked(), trackOutChecks_[2]->isChecked(), endChar);
        });
        main.ReportOutcome(result, texts::kSetTrackOutput.success, texts::kSetTrackOutput.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetBuzzer() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const bool onGood = beepOnGoodCheck_->isChecked();
        const bool onBad = beepOnBadCheck_->isChecked();
        const int selected = beepFrequencyList_->currentIndex();
        if (selected == -1) {
            ReportNoSelection(beepFrequencyList_);
            return;
        }
        const auto frequency = static_cast<std::uint8_t>(BEEP_FREQUENCY_MIN + selected);
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange(
            [&] { return CMD_SET_BEEP(main.GetDeviceHandle(), onGood, onBad, frequency); });
        main.ReportOutcome(result, texts::kSetBeep.success, texts::kSetBeep.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetSpeed() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const int selected = speedList_->currentIndex();
        if (selected == -1) {
            ReportNoSelection(speedList_);
            return;
        }
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_SPEED(main.GetDeviceHandle(), static_cast<std::uint8_t>(selected));
        });
        main.ReportOutcome(result, texts::kSetSpeed.success, texts::kSetSpeed.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::ClearCache() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        const Result result =
            RunBlockingExchange([&] { return CMD_CLEAR_CACHE(main.GetDeviceHandle()); });
        main.ReportOutcome(result, texts::kClearCache.success, texts::kClearCache.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::RestoreDefaults() {
    // The controls stay as they are: the user reads the factory settings back when wanted.
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        const Result result =
            RunBlockingExchange([&] { return CMD_RESTORE_DEFAULTS(main.GetDeviceHandle()); });
        main.ReportOutcome(result, texts::kRestoreDefaults.success, texts::kRestoreDefaults.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetDecodeModes() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        const UiLanguage language = main.GetUiLanguage();
        if (!DecodeModeChosen()) {
            main.GetDialogs().ShowMessageBox(this, Pick(texts::kNoDecodeMode, language),
                                             Pick(texts::kLowerCaseErrorCaption, language),
                                             MessageIcon::Error, MessageButtons::Ok);
            return;
        }
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_DECODE(main.GetDeviceHandle(), decodeChecks_[0]->isChecked(),
                                  decodeChecks_[1]->isChecked(), decodeChecks_[2]->isChecked(),
                                  decodeChecks_[3]->isChecked(), decodeChecks_[4]->isChecked());
        });
        main.ReportOutcome(result, texts::kSetDecode.success, texts::kSetDecode.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetDeviceId() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        MsrParamBlock block;
        // An empty field is refused here, unlike in apply-all, which sends it as 0.
        if (deviceIdEdit_->text().isEmpty() ||
            CollectDeviceId(block) != MsrControlsCheck::Complete) {
            main.GetDialogs().ShowMessageBox(this,
                                             Pick(texts::kDeviceIdLength, main.GetUiLanguage()),
                                             QString::fromLatin1(texts::kDeviceIdCaption),
                                             MessageIcon::Information, MessageButtons::Ok);
            return;
        }
        const Result result = RunBlockingExchange(
            [&] { return CMD_SET_DEVICE_ID(main.GetDeviceHandle(), block.deviceId); });
        main.ReportOutcome(result, texts::kSetDeviceId.success, texts::kSetDeviceId.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetDataFilter() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        std::array<bool, kBoundaryCount> limitOn{};
        for (std::size_t index = 0; index < kBoundaryCount; ++index) {
            limitOn[index] = boundaries_[index].check->isChecked();
        }
        const int way = filterWayList_->currentIndex();
        if (way == -1) {
            ReportNoSelection(filterWayList_);
            return;
        }
        std::array<std::uint8_t, kBoundaryCount> values{};
        if (way == FILTER_CHARACTER_RANGE || way == FILTER_POSITION_RANGE) {
            for (std::size_t index = 0; index < kBoundaryCount; ++index) {
                QLineEdit* edit = boundaries_[index].edit;
                const std::optional<std::uint8_t> value = BoundaryValue(index, way);
                // An empty boundary in force and one that would not go out as typed get the
                // same message.
                if ((edit->text().isEmpty() && limitOn[index]) || !value) {
                    ReportInvalidBoundary(edit);
                    return;
                }
                values[index] = *value;
            }
        }
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_FILTER(main.GetDeviceHandle(), static_cast<std::uint8_t>(way),
                                  limitOn[0], values[0], limitOn[1], values[1], limitOn[2],
                                  values[2], limitOn[3], values[3], limitOn[4], values[4],
                                  limitOn[5], values[5]);
        });
        main.ReportOutcome(result, texts::kSetFilter.success, texts::kSetFilter.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

// --- Read-back and apply-all
// ----------------------------------------------------------------------

void CComDlg::ReadBackMsrSettings() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        std::array<std::uint8_t, kReadParamsBufferSize> buffer{};
        int blockLength = 0;
        const Result result = RunBlockingExchange(
            [&] { return CMD_READ_PARAMS(main.GetDeviceHandle(), buffer, &blockLength); });
        // A short payload leaves the rest of the zeroed buffer, so its fields read 0.
        if (result == RESULT_OK) {
            const MsrParamBlock block = MsrParamBlock::FromBytes(buffer);
            ShowMsrParamBlock(block);
            const auto length =
                std::min(static_cast<std::size_t>(std::max(blockLength, 0)), MsrParamBlock::kSize);
            inexactRows_ = RowsNotShownExactly(block, length);
            shortReplyLength_.reset();
            if (length < MsrParamBlock::kSize) shortReplyLength_ = length;
        }
        main.ReportOutcome(result, texts::kReadBack.success, texts::kReadBack.failure,
                           FailureReport::BoxThenStatusLine);
        if (result == RESULT_OK) ShowReadBackNote(MainWindow()->GetUiLanguage());
    });
}

void CComDlg::ApplyAllMsrSettings() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        const MsrBlockFromControls collected = CollectMsrParamBlock();
        if (!ExplainControlsCheck(collected)) return;
        const MsrParamBlock& block = collected.block;
        const Result result = RunBlockingExchange([&] {
            return CMD_APPLY_ALL(main.GetDeviceHandle(), block.interfaceByte, block.t1StartSentinel,
                                 block.t1EndSentinel, block.t2StartSentinel, block.t2EndSentinel,
                                 block.t3StartSentinel, block.t3EndSentinel, block.trackMask,
                                 block.endChar, block.beepFlags, block.speedIndex, block.decodeMask,
                                 block.filterMode, block.filterBytes, block.deviceId,
                                 block.beepFrequency);
        });
        main.ReportOutcome(result, texts::kApplyAll.success, texts::kApplyAll.failure,
                           FailureReport::BoxThenStatusLine);
        if (result == RESULT_OK) {
            // The reader now holds what the page shows.
            inexactRows_.clear();
            shortReplyLength_.reset();
            ShowReadBackNote(MainWindow()->GetUiLanguage());
        }
    });
}

std::vector<std::size_t> CComDlg::RowsNotShownExactly(const MsrParamBlock& block,
                                                      std::size_t length) const {
    // Each row collects its own fields only, so a row is exact when collecting it into the block
    // read changes nothing; bytes the reply did not carry are unknown, so their rows are not.
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < kBlockBindings.size(); ++row) {
        const BlockBinding& binding = kBlockBindings[row];
        MsrParamBlock again = block;
        const bool collected = (this->*binding.collect)(again) == MsrControlsCheck::Complete;
        if (!collected || again != block || binding.endByte > length) rows.push_back(row);
    }
    return rows;
}

void CComDlg::ShowReadBackNote(UiLanguage language) {
    if (inexactRows_.empty() && !shortReplyLength_) {
        readBackNote_->clear();
        readBackNote_->hide();
        return;
    }
    QStringList fields;
    for (const std::size_t row : inexactRows_) fields << Pick(kBlockBindings[row].name, language);
    QString note;
    if (shortReplyLength_) {
        note =
            Pick(texts::kReadBackShort, language).arg(static_cast<qulonglong>(*shortReplyLength_));
    }
    note +=
        Pick(texts::kReadBackInexact, language).arg(fields.join(Pick(texts::kFieldJoin, language)));
    readBackNote_->setText(note);
    readBackNote_->show();
}

void CComDlg::ReportNoSelection(const QComboBox* list) {
    // The list is named by its caption, as the operator sees it.
    QString name = list->objectName();
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == list) name = label->text();
    }
    const UiLanguage language = MainWindow()->GetUiLanguage();
    MainWindow()->GetDialogs().ShowMessageBox(
        this, Pick(texts::kNoListSelection, language).arg(name),
        Pick(texts::kProfileErrorCaption, language), MessageIcon::Error, MessageButtons::Ok);
}

void CComDlg::ReportInvalidBoundary(QLineEdit* edit) {
    const UiLanguage language = MainWindow()->GetUiLanguage();
    MainWindow()->GetDialogs().ShowMessageBox(this, Pick(texts::kEmptyFilterBoundary, language),
                                              Pick(texts::kLowerCaseErrorCaption, language),
                                              MessageIcon::Error, MessageButtons::Ok);
    edit->setFocus();
}

bool CComDlg::ExplainControlsCheck(const MsrBlockFromControls& collected) {
    CTarselDemoDlg& main = *MainWindow();
    const UiLanguage language = main.GetUiLanguage();
    switch (collected.check) {
        case MsrControlsCheck::Complete:
            return true;
        case MsrControlsCheck::NoSelection:
            if (const auto* list = qobject_cast<const QComboBox*>(collected.atFault)) {
                ReportNoSelection(list);
            }
            return false;
        case MsrControlsCheck::FilterBoundaryInvalid:
            if (auto* edit = qobject_cast<QLineEdit*>(collected.atFault)) {
                ReportInvalidBoundary(edit);
            }
            return false;
        case MsrControlsCheck::EndCharNotTwoDigits:
            main.GetDialogs().ShowMessageBox(this, Pick(texts::kApplyAllEndChar, language),
                                             QString::fromLatin1(texts::kApplyAllEndCharCaption),
                                             MessageIcon::Error, MessageButtons::Ok);
            return false;
        case MsrControlsCheck::NoDecodeMode:
            main.GetDialogs().ShowMessageBox(this, Pick(texts::kNoDecodeMode, language),
                                             Pick(texts::kLowerCaseErrorCaption, language),
                                             MessageIcon::Error, MessageButtons::Ok);
            return false;
        case MsrControlsCheck::DeviceIdLength:
            main.GetDialogs().ShowMessageBox(this, Pick(texts::kDeviceIdLength, language),
                                             QString::fromLatin1(texts::kDeviceIdCaption),
                                             MessageIcon::Information, MessageButtons::Ok);
            return false;
    }
    return false;
}

// --- Settings profiles
// ----------------------------------------------------------------------------

bool CComDlg::CollectProfileBlock(Profile& profile) {
    const MsrBlockFromControls collected = CollectMsrParamBlock();
    if (collected.check == MsrControlsCheck::Complete) {
        profile.msr = collected.block;
        return true;
    }
    BringToFront();
    if (collected.check == MsrControlsCheck::NoSelection) {
        // Apply-all ends silently here; a save that wrote nothing must say so.
        const UiLanguage language = MainWindow()->GetUiLanguage();
        MainWindow()->GetDialogs().ShowMessageBox(this, Pick(texts::kProfileNoSelection, language),
                                                  Pick(texts::kProfileErrorCaption, language),
                                                  MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    return ExplainControlsCheck(collected);
}

std::optional<ProfileError> CComDlg::CheckProfileBlock(const Profile& profile) const {
    // The page's own table decides what it can show: a hidden page of the same kind shows the
    // block and collects it again, and anything that comes back different (or not at all) is a
    // value this page has no control for. The visible page stays untouched.
    CComDlg scratch(MainWindow(), nullptr);
    scratch.ApplyTexts(MainWindow()->GetUiLanguage());
    scratch.ShowMsrParamBlock(profile.msr);
    const MsrBlockFromControls collected = scratch.CollectMsrParamBlock();
    if (collected.check != MsrControlsCheck::Complete) {
        // Only a list left without a selection can fail here: every field the table fills is
        // filled in a form its own check accepts.
        const std::array<std::pair<const QComboBox*, const char*>, 7> lists = {{
            {scratch.interfaceList_, "msr.interface"},
            {scratch.dataFormatList_, "msr.dataFormat"},
            {scratch.readModeList_, "msr.readMode"},
            {scratch.endCharList_, "msr.endChar"},
            {scratch.speedList_, "msr.speed"},
            {scratch.filterWayList_, "msr.filter.way"},
            {scratch.beepFrequencyList_, "msr.beep.frequency"},
        }};
        for (const auto& [list, field] : lists) {
            if (list->currentIndex() == -1) {
                return MakeProfileError(field, ProfileErrorCode::NoMsrPageItem);
            }
        }
        return MakeProfileError("msr", ProfileErrorCode::MsrPageCannotShow);
    }
    Profile shown = profile;
    shown.msr = collected.block;
    const std::vector<BlockDifference> differences = CompareBlocks(profile, shown);
    if (differences.empty()) return std::nullopt;
    const BlockDifference& first = differences.front();
    return MakeProfileError(first.field, ProfileErrorCode::NotShownOnMsrPage,
                            {first.expectedValue, first.actualValue});
}

void CComDlg::ShowProfileBlock(const Profile& profile) {
    ShowMsrParamBlock(profile.msr);
    // The page no longer shows the last read-back.
    inexactRows_.clear();
    shortReplyLength_.reset();
    ShowReadBackNote(MainWindow()->GetUiLanguage());
}

void CComDlg::ShowMsrParamBlock(const MsrParamBlock& block) {
    for (const BlockBinding& binding : kBlockBindings) (this->*binding.show)(block);
}

MsrBlockFromControls CComDlg::CollectMsrParamBlock() const {
    MsrBlockFromControls collected;
    for (const BlockBinding& binding : kBlockBindings) {
        collected.check = (this->*binding.collect)(collected.block);
        if (collected.check == MsrControlsCheck::NoSelection) {
            collected.atFault = FirstListWithoutSelection();
        } else if (collected.check == MsrControlsCheck::FilterBoundaryInvalid) {
            const int way = filterWayList_->currentIndex();
            for (std::size_t index = 0; index < kBoundaryCount; ++index) {
                if (!BoundaryValue(index, way)) {
                    collected.atFault = boundaries_[index].edit;
                    break;
                }
            }
        }
        if (collected.check != MsrControlsCheck::Complete) return collected;
    }
    return collected;
}

// --- The table's rows
// -----------------------------------------------------------------------------

void CComDlg::ShowInterface(const MsrParamBlock& block) {
    // Codes 2 and 3 have no item: the list is left without a selection.
    SelectQuietly(interfaceList_, block.interfaceByte & INTERFACE_MODE_MASK);
    SelectQuietly(dataFormatList_, (block.interfaceByte & INTERFACE_BINARY) != 0 ? 1 : 0);
    SelectQuietly(readModeList_, (block.interfaceByte & INTERFACE_COMMAND_READ) != 0 ? 1 : 0);
}

MsrControlsCheck CComDlg::CollectInterface(MsrParamBlock& block) const {
    const int mode = interfaceList_->currentIndex();
    const int format = dataFormatList_->currentIndex();
    // The read mode goes with the rest, as button 1005 sends it: a read-back followed by
    // apply-all must not switch a reader in command mode back to automatic reads.
    const int readMode = readModeList_->currentIndex();
    if (mode == -1 || format == -1 || readMode == -1) return MsrControlsCheck::NoSelection;
    block.interfaceByte = static_cast<std::uint8_t>((mode & INTERFACE_MODE_MASK) |
                                                    (format != 0 ? INTERFACE_BINARY : 0) |
                                                    (readMode != 0 ? INTERFACE_COMMAND_READ : 0));
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowSentinels(const MsrParamBlock& block) {
    const std::array<std::uint8_t, 6> sentinels = {block.t1StartSentinel, block.t1EndSentinel,
                                                   block.t2StartSentinel, block.t2EndSentinel,
                                                   block.t3StartSentinel, block.t3EndSentinel};
    // Shown as the reader holds them, printable or not.
    for (std::size_t index = 0; index < sentinels.size(); ++index) {
        sentinelEdits_[index]->setText(ByteAsText(sentinels[index]));
    }
}

MsrControlsCheck CComDlg::CollectSentinels(MsrParamBlock& block) const {
    const std::array<std::uint8_t, 6> sentinels = Sentinels();
    block.t1StartSentinel = sentinels[0];
    block.t1EndSentinel = sentinels[1];
    block.t2StartSentinel = sentinels[2];
    block.t2EndSentinel = sentinels[3];
    block.t3StartSentinel = sentinels[4];
    block.t3EndSentinel = sentinels[5];
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowTrackMask(const MsrParamBlock& block) {
    for (std::size_t track = 0; track < trackOutChecks_.size(); ++track) {
        CheckQuietly(trackOutChecks_[track], (block.trackMask & kTrackOutBits[track]) != 0);
    }
}

MsrControlsCheck CComDlg::CollectTrackMask(MsrParamBlock& block) const {
    block.trackMask = 0;
    for (std::size_t track = 0; track < trackOutChecks_.size(); ++track) {
        if (trackOutChecks_[track]->isChecked()) block.trackMask |= kTrackOutBits[track];
    }
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowEndChar(const MsrParamBlock& block) {
    userEndCharLabel_->hide();
    userEndCharEdit_->hide();
    userEndCharEdit_->clear();
    switch (block.endChar) {
        case END_CHAR_NONE:
            SelectQuietly(endCharList_, kEndCharNullItem);
            break;
        case END_CHAR_ENTER:
            SelectQuietly(endCharList_, kEndCharEnterItem);
            break;
        case END_CHAR_TAB:
            SelectQuietly(endCharList_, kEndCharTabItem);
            break;
        default:
            SelectQuietly(endCharList_, kEndCharUserItem);
            userEndCharLabel_->show();
            userEndCharEdit_->show();
            userEndCharEdit_->setText(
                QString::asprintf("%02X", static_cast<unsigned>(block.endChar)));
            break;
    }
}

MsrControlsCheck CComDlg::CollectEndChar(MsrParamBlock& block) const {
    switch (endCharList_->currentIndex()) {
        case -1:
            return MsrControlsCheck::NoSelection;
        case kEndCharEnterItem:
            block.endChar = END_CHAR_ENTER;
            break;
        case kEndCharTabItem:
            block.endChar = END_CHAR_TAB;
            break;
        case kEndCharUserItem:
            if (userEndCharEdit_->text().size() != kUserEndCharDigits) {
                return MsrControlsCheck::EndCharNotTwoDigits;
            }
            block.endChar = HexFieldToByte(userEndCharEdit_->text());
            break;
        default:
            block.endChar = END_CHAR_NONE;
            break;
    }
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowBeepFlags(const MsrParamBlock& block) {
    CheckQuietly(beepOnGoodCheck_, (block.beepFlags & BEEP_ON_GOOD) != 0);
    CheckQuietly(beepOnBadCheck_, (block.beepFlags & BEEP_ON_BAD) != 0);
}

MsrControlsCheck CComDlg::CollectBeepFlags(MsrParamBlock& block) const {
    block.beepFlags = static_cast<std::uint8_t>((beepOnGoodCheck_->isChecked() ? BEEP_ON_GOOD : 0) |
                                                (beepOnBadCheck_->isChecked() ? BEEP_ON_BAD : 0));
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowSpeed(const MsrParamBlock& block) {
    SelectQuietly(speedList_, block.speedIndex);
}

MsrControlsCheck CComDlg::CollectSpeed(MsrParamBlock& block) const {
    const int selected = speedList_->currentIndex();
    if (selected == -1) return MsrControlsCheck::NoSelection;
    block.speedIndex = static_cast<std::uint8_t>(selected);
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowDecodeMask(const MsrParamBlock& block) {
    for (std::size_t mode = 0; mode < decodeChecks_.size(); ++mode) {
        CheckQuietly(decodeChecks_[mode], (block.decodeMask & kDecodeBits[mode]) != 0);
    }
}

MsrControlsCheck CComDlg::CollectDecodeMask(MsrParamBlock& block) const {
    if (!DecodeModeChosen()) return MsrControlsCheck::NoDecodeMode;
    block.decodeMask = 0;
    for (std::size_t mode = 0; mode < decodeChecks_.size(); ++mode) {
        if (decodeChecks_[mode]->isChecked()) block.decodeMask |= kDecodeBits[mode];
    }
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowFilter(const MsrParamBlock& block) {
    // A way above 3 has no item: no selection, and the fields closed.
    SelectQuietly(filterWayList_, block.filterMode);
    UpdateFilterWay(block.filterMode);
    if (block.filterMode != FILTER_CHARACTER_RANGE && block.filterMode != FILTER_POSITION_RANGE) {
        return;
    }
    // Rows the block does not hold are cleared, so that a later apply-all sends none of them.
    for (std::size_t index = 0; index < kBoundaryCount; ++index) {
        const FilterBoundary& row = boundaries_[index];
        const std::uint8_t byte = block.filterBytes[index];
        if (block.filterMode == FILTER_CHARACTER_RANGE) {
            if ((byte & FILTER_ENABLED) != 0) {
                ShowBoundaryValue(row,
                                  ByteAsText(static_cast<std::uint8_t>(byte & ~FILTER_ENABLED)));
            } else {
                ClearBoundaryRow(row);
            }
        } else if (byte != 0) {
            ShowBoundaryValue(row, QString::number(byte));
        } else {
            ClearBoundaryRow(row);
            row.check->setEnabled(false);
        }
    }
}

MsrControlsCheck CComDlg::CollectFilter(MsrParamBlock& block) const {
    const int way = filterWayList_->currentIndex();
    if (way == -1) return MsrControlsCheck::NoSelection;
    std::array<std::uint8_t, kBoundaryCount> bytes{};
    for (std::size_t index = 0; index < kBoundaryCount; ++index) {
        const std::optional<std::uint8_t> value = BoundaryValue(index, way);
        if (!value) return MsrControlsCheck::FilterBoundaryInvalid;
        // The check boxes are not consulted: a character in its field is a limit in force.
        if (way == FILTER_CHARACTER_RANGE && !boundaries_[index].edit->text().isEmpty()) {
            bytes[index] = *value | FILTER_ENABLED;
        } else {
            bytes[index] = *value;
        }
    }
    block.filterMode = static_cast<std::uint8_t>(way);
    block.filterBytes = bytes;
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowDeviceId(const MsrParamBlock& block) {
    deviceIdEdit_->setText(QString::asprintf("%04X", static_cast<unsigned>(block.deviceId)));
    deviceIdSource_ = DeviceIdSource::Block;
}

MsrControlsCheck CComDlg::CollectDeviceId(MsrParamBlock& block) const {
    const QString text = deviceIdEdit_->text();
    // One or three digits have no reading as a byte or two: refused, as button 1149 does.
    if (text.size() == kDeviceIdShortDigits) {
        block.deviceId = HexFieldToByte(text);
    } else if (text.size() == kDeviceIdDigits) {
        block.deviceId = static_cast<std::uint16_t>(HexFieldToByte(text.left(2)) << 8 |
                                                    HexFieldToByte(text.mid(2)));
    } else if (text.isEmpty()) {
        block.deviceId = 0;
    } else {
        return MsrControlsCheck::DeviceIdLength;
    }
    return MsrControlsCheck::Complete;
}

void CComDlg::ShowBeepFrequency(const MsrParamBlock& block) {
    // A code below BEEP_FREQUENCY_MIN has no item: the list is left without a selection.
    SelectQuietly(beepFrequencyList_, static_cast<int>(block.beepFrequency) - BEEP_FREQUENCY_MIN);
}

MsrControlsCheck CComDlg::CollectBeepFrequency(MsrParamBlock& block) const {
    const int selected = beepFrequencyList_->currentIndex();
    if (selected == -1) return MsrControlsCheck::NoSelection;
    block.beepFrequency = static_cast<std::uint8_t>(BEEP_FREQUENCY_MIN + selected);
    return MsrControlsCheck::Complete;
}

}  // namespace tarsel
