#include "pages/ibtn_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/blocking_exchange.h"
#include "app/clabel.h"
#include "app/command_interlock.h"
#include "app/connection.h"
#include "app/controls.h"
#include "app/drop_down_list.h"
#include "app/hex_entry.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/ibtn_dlg_texts.h"
#include "pages/reader_text_field.h"
#include "protocol/identification.h"
#include "protocol/msr_commands.h"

namespace tarsel {

namespace texts = ibtn_texts;

namespace {

// The page's control IDs (each control's objectName).
namespace ids {
inline constexpr char kModeGroup[] = "1182";
inline constexpr char kInterfaceList[] = "1175";
inline constexpr char kFormatList[] = "1176";
inline constexpr char kSetMode[] = "1158";
inline constexpr char kEnableGroup[] = "1183";
inline constexpr char kBuzzerList[] = "1179";
inline constexpr char kFamilyCodeList[] = "1177";
inline constexpr char kCrcList[] = "1178";
inline constexpr char kSetEnable[] = "1166";
inline constexpr char kEndCharGroup[] = "1184";
inline constexpr char kEndCharCaption[] = "1185";
inline constexpr char kEndCharList[] = "1180";
inline constexpr char kEndCharLabel[] = "1181";
inline constexpr char kEndCharEdit[] = "1163";
inline constexpr char kSetEndChar[] = "1165";
inline constexpr char kFilterGroup[] = "1186";
inline constexpr char kFilterStartCaption[] = "1189";
inline constexpr char kFilterEndCaption[] = "1190";
inline constexpr char kFilterStartEdit[] = "1168";
inline constexpr char kFilterEndEdit[] = "1169";
inline constexpr char kSetFilter[] = "1170";
inline constexpr char kAffixGroup[] = "1187";
inline constexpr char kPrefixCaption[] = "1191";
inline constexpr char kSuffixCaption[] = "1192";
inline constexpr char kWithdrawEdit[] = "1164";
inline constexpr char kPrefixEdit[] = "1160";
inline constexpr char kSuffixEdit[] = "1161";
inline constexpr char kSetAffix[] = "1162";
inline constexpr char kWithdrawGroup[] = "1188";
inline constexpr char kSetWithdraw[] = "1167";
inline constexpr char kDetect[] = "1157";
inline constexpr char kApplyAll[] = "1171";
inline constexpr char kRestoreDefaults[] = "1172";
inline constexpr char kReadParams[] = "1173";
inline constexpr char kGetDeviceId[] = "1174";
inline constexpr char kNumberCaption[] = "1195";
inline constexpr char kNumberLabel[] = "1196";
inline constexpr char kCharacterCaption[] = "1197";
inline constexpr char kCharacterEdit[] = "1205";
}  // namespace ids

// The number display's least height, and the area it scrolls in (a name, not a control ID).
constexpr int kNumberMinimumHeight = 40;
constexpr char kNumberArea[] = "numberArea";

}  // namespace

namespace {

// The text fields, in the order of CIBtnDlg::textFields_ (the block's).
constexpr std::size_t kWithdraw = 0;
constexpr std::size_t kPrefix = 1;
constexpr std::size_t kSuffix = 2;
constexpr std::array<const char*, 3> kTextIds = {ids::kWithdrawEdit, ids::kPrefixEdit,
                                                 ids::kSuffixEdit};

// Lists and edits that have no caption of their own get a name for screen readers and
// automation (the "bit0" labels beside them repeat from group to group).
constexpr std::array<CaptionEntry, 5> kAccessibleNames = {{
    {ids::kInterfaceList, {"接口", "Interface"}},
    {ids::kFormatList, {"数据格式", "Data format"}},
    {ids::kBuzzerList, {"buzzer", "Buzzer"}},
    {ids::kFamilyCodeList, {"ibutton家族码输出", "Family code output"}},
    {ids::kCrcList, {"ibutton crc", "CRC output"}},
}};

std::uint8_t HexEditValue(const QLineEdit* edit) {
    return HexFieldToByte(edit->text());
}

}  // namespace

// The number counter is one for the whole process: a new main window (or page) goes on
// alternating where the last one stopped. Unsigned, so it wraps instead of overflowing; only its
// parity is used.
static std::uint32_t numbersShown = 0;

std::uint32_t CIBtnDlg::NumbersShown() {
    return numbersShown;
}

CIBtnDlg::CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : IButtonPageBase(mainWindow, parent) {
    CreateControls();
    BindControls();
    OnInitDialog();
}

QComboBox* CIBtnDlg::List(const char* id) const {
    return FindControlAs<QComboBox>(this, QString::fromLatin1(id));
}

QLabel* CIBtnDlg::NewLabel(const char* id, const char* text) {
    auto* created = new QLabel(QString::fromUtf8(text), this);
    if (id != nullptr) created->setObjectName(QString::fromLatin1(id));
    return created;
}

void CIBtnDlg::NewTextField(std::size_t field, QLabel* caption) {
    auto* edit = NamedControl(new QLineEdit(this), kTextIds[field]);
    textFields_[field] =
        new ReaderTextField(edit, caption, static_cast<qsizetype>(kIButtonTextMax));
}

QComboBox* CIBtnDlg::NewList(const char* id, QLabel* caption) {
    auto* box = NamedControl(new DropDownList(this), id);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    caption->setBuddy(box);
    return box;
}

QGroupBox* CIBtnDlg::CreateModeGroup() {
    QGroupBox* modeGroup = NamedControl(new QGroupBox(this), ids::kModeGroup);
    auto* modeGrid = new QGridLayout(modeGroup);
    QLabel* interfaceBit = NewLabel(nullptr, texts::kBit0Label);
    QLabel* formatBit = NewLabel(nullptr, texts::kBit1Label);
    QComboBox* interfaceList = NewList(ids::kInterfaceList, interfaceBit);
    for (const char* item : texts::kInterfaceItems)
        interfaceList->addItem(QString::fromLatin1(item));
    QComboBox* formatList = NewList(ids::kFormatList, formatBit);
    QPushButton* setMode = CommandButton(this, ids::kSetMode);
    modeGrid->addWidget(interfaceBit, 0, 0);
    modeGrid->addWidget(interfaceList, 0, 1);
    modeGrid->addWidget(formatBit, 1, 0);
    modeGrid->addWidget(formatList, 1, 1);
    modeGrid->addWidget(setMode, 2, 0, 1, 2);
    modeGrid->setRowStretch(3, 1);
    connect(setMode, &QPushButton::clicked, this, &CIBtnDlg::OnSetMode);
    return modeGroup;
}

QGroupBox* CIBtnDlg::CreateEnableGroup() {
    QGroupBox* enableGroup = NamedControl(new QGroupBox(this), ids::kEnableGroup);
    auto* enableGrid = new QGridLayout(enableGroup);
    QLabel* buzzerBit = NewLabel(nullptr, texts::kBit0Label);
    QLabel* familyBit = NewLabel(nullptr, texts::kBit1Label);
    QLabel* crcBit = NewLabel(nullptr, texts::kBit2Label);
    QComboBox* buzzerList = NewList(ids::kBuzzerList, buzzerBit);
    QComboBox* familyList = NewList(ids::kFamilyCodeList, familyBit);
    QComboBox* crcList = NewList(ids::kCrcList, crcBit);
    QPushButton* setEnable = CommandButton(this, ids::kSetEnable);
    enableGrid->addWidget(buzzerBit, 0, 0);
    enableGrid->addWidget(buzzerList, 0, 1);
    enableGrid->addWidget(familyBit, 1, 0);
    enableGrid->addWidget(familyList, 1, 1);
    enableGrid->addWidget(crcBit, 2, 0);
    enableGrid->addWidget(crcList, 2, 1);
    enableGrid->addWidget(setEnable, 3, 0, 1, 2);
    enableGrid->setRowStretch(4, 1);
    connect(setEnable, &QPushButton::clicked, this, &CIBtnDlg::OnSetEnable);
    return enableGroup;
}

QGroupBox* CIBtnDlg::CreateEndCharGroup() {
    QGroupBox* endCharGroup = NamedControl(new QGroupBox(this), ids::kEndCharGroup);
    auto* endCharGrid = new QGridLayout(endCharGroup);
    QLabel* endCharCaption = NewLabel(ids::kEndCharCaption);
    endCharList_ = NewList(ids::kEndCharList, endCharCaption);
    for (const char* item : texts::kEndCharItems) endCharList_->addItem(QString::fromLatin1(item));
    endCharLabel_ = NewLabel(ids::kEndCharLabel);
    endCharEdit_ = NamedControl(new QLineEdit(this), ids::kEndCharEdit);
    endCharLabel_->setBuddy(endCharEdit_);
    MakeHexEntryField(endCharEdit_);
    // Showing and hiding the self-defined end character must not move the rest of the page.
    for (QWidget* hiding : std::initializer_list<QWidget*>{endCharLabel_, endCharEdit_}) {
        QSizePolicy policy = hiding->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        hiding->setSizePolicy(policy);
    }
    QPushButton* setEndChar = CommandButton(this, ids::kSetEndChar);
    endCharGrid->addWidget(endCharCaption, 0, 0);
    endCharGrid->addWidget(endCharList_, 0, 1);
    endCharGrid->addWidget(endCharLabel_, 1, 0);
    endCharGrid->addWidget(endCharEdit_, 1, 1);
    endCharGrid->addWidget(setEndChar, 2, 0, 1, 2);
    endCharGrid->setRowStretch(3, 1);
    connect(setEndChar, &QPushButton::clicked, this, &CIBtnDlg::OnSetEndChar);
    connect(endCharList_, &QComboBox::activated, this, &CIBtnDlg::OnEndCharSelected);
    return endCharGroup;
}

QGroupBox* CIBtnDlg::CreateFilterGroup() {
    QGroupBox* filterGroup = NamedControl(new QGroupBox(this), ids::kFilterGroup);
    auto* filterGrid = new QGridLayout(filterGroup);
    QLabel* filterStartCaption = NewLabel(ids::kFilterStartCaption);
    QLabel* filterEndCaption = NewLabel(ids::kFilterEndCaption);
    filterStartEdit_ = NamedControl(new QLineEdit(this), ids::kFilterStartEdit);
    filterEndEdit_ = NamedControl(new QLineEdit(this), ids::kFilterEndEdit);
    filterStartCaption->setBuddy(filterStartEdit_);
    filterEndCaption->setBuddy(filterEndEdit_);
    for (QLineEdit* edit : {filterStartEdit_, filterEndEdit_}) {
        edit->setAlignment(Qt::AlignCenter);
        MakeHexEntryField(edit);
    }
    QPushButton* setFilter = CommandButton(this, ids::kSetFilter);
    filterGrid->addWidget(filterStartCaption, 0, 0);
    filterGrid->addWidget(filterStartEdit_, 0, 1);
    filterGrid->addWidget(filterEndCaption, 1, 0);
    filterGrid->addWidget(filterEndEdit_, 1, 1);
    filterGrid->addWidget(setFilter, 2, 0, 1, 2);
    filterGrid->setRowStretch(3, 1);
    connect(setFilter, &QPushButton::clicked, this, &CIBtnDlg::OnSetFilter);
    return filterGroup;
}

QGroupBox* CIBtnDlg::CreateAffixGroup() {
    QGroupBox* affixGroup = NamedControl(new QGroupBox(this), ids::kAffixGroup);
    auto* affixGrid = new QGridLayout(affixGroup);
    QLabel* prefixCaption = NewLabel(ids::kPrefixCaption);
    QLabel* suffixCaption = NewLabel(ids::kSuffixCaption);
    NewTextField(kPrefix, prefixCaption);
    NewTextField(kSuffix, suffixCaption);
    QPushButton* setAffix = CommandButton(this, ids::kSetAffix);
    for (const auto& [row, caption, field] :
         {std::tuple{0, prefixCaption, kPrefix}, std::tuple{1, suffixCaption, kSuffix}}) {
        affixGrid->addWidget(caption, row, 0);
        affixGrid->addWidget(textFields_[field]->Edit(), row, 1);
        affixGrid->addWidget(textFields_[field]->EncodingCell(), row, 2);
    }
    affixGrid->addWidget(setAffix, 2, 0, 1, 3);
    affixGrid->setRowStretch(3, 1);
    connect(setAffix, &QPushButton::clicked, this, &CIBtnDlg::OnSetAffix);
    return affixGroup;
}

QGroupBox* CIBtnDlg::CreateWithdrawGroup() {
    QGroupBox* withdrawGroup = NamedControl(new QGroupBox(this), ids::kWithdrawGroup);
    auto* withdrawGrid = new QGridLayout(withdrawGroup);
    QLabel* withdrawCaption = NewLabel(nullptr, texts::kWithdrawLabel);
    NewTextField(kWithdraw, withdrawCaption);
    QPushButton* setWithdraw = CommandButton(this, ids::kSetWithdraw);
    withdrawGrid->addWidget(withdrawCaption, 0, 0);
    withdrawGrid->addWidget(textFields_[kWithdraw]->Edit(), 0, 1);
    withdrawGrid->addWidget(textFields_[kWithdraw]->EncodingCell(), 0, 2);
    withdrawGrid->addWidget(setWithdraw, 1, 0, 1, 3);
    withdrawGrid->setRowStretch(2, 1);
    connect(setWithdraw, &QPushButton::clicked, this, &CIBtnDlg::OnSetWithdraw);
    return withdrawGroup;
}

QHBoxLayout* CIBtnDlg::CreateCommandRow() {
    const std::array<std::pair<const char*, void (CIBtnDlg::*)()>, 5> commands = {{
        {ids::kDetect, &CIBtnDlg::OnDetect},
        {ids::kApplyAll, &CIBtnDlg::OnApplyAll},
        {ids::kRestoreDefaults, &CIBtnDlg::OnRestoreDefaults},
        {ids::kReadParams, &CIBtnDlg::OnReadParams},
        {ids::kGetDeviceId, &CIBtnDlg::OnGetDeviceId},
    }};
    auto* commandRow = new QHBoxLayout;
    for (const auto& [id, handler] : commands) {
        QPushButton* button = CommandButton(this, id);
        commandRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, handler);
    }
    commandRow->addStretch(1);
    return commandRow;
}

QGridLayout* CIBtnDlg::CreateNumberDisplay() {
    QLabel* hexCaption = NewLabel(ids::kNumberCaption);
    numberLabel_ = NamedControl(new CLabel(this), ids::kNumberLabel);
    numberLabel_->setAlignment(Qt::AlignCenter);
    // A number can be up to 255 bytes long: it wraps within the page instead of widening the
    // window, and a reader's bytes are never taken for markup.
    numberLabel_->setTextFormat(Qt::PlainText);
    numberLabel_->setWordWrap(true);
    numberLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    numberLabel_->setMinimumHeight(kNumberMinimumHeight);
    hexCaption->setBuddy(numberLabel_);
    // A wrapped number needs more height the narrower the window, which the window's least size
    // cannot take into account: it scrolls in its own area instead of squeezing the groups above
    // it. The area looks like the page around it.
    auto* numberArea = NamedControl(new QScrollArea(this), kNumberArea);
    numberArea->setWidget(numberLabel_);
    numberArea->setWidgetResizable(true);
    numberArea->setFrameShape(QFrame::NoFrame);
    numberArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // High enough for its scroll bar whole, whenever the number needs one.
    numberArea->setMinimumHeight(
        std::max(kNumberMinimumHeight, numberArea->verticalScrollBar()->sizeHint().height()));
    // Not a stop of its own on the way through the page: the label is no control to operate.
    numberArea->setFocusPolicy(Qt::NoFocus);
    QLabel* characterCaption = NewLabel(ids::kCharacterCaption);
    characterEdit_ = NamedControl(new QLineEdit(this), ids::kCharacterEdit);
    characterCaption->setBuddy(characterEdit_);
    auto* numberGrid = new QGridLayout;
    numberGrid->addWidget(hexCaption, 0, 0);
    numberGrid->addWidget(numberArea, 0, 1);
    numberGrid->addWidget(characterCaption, 1, 0);
    numberGrid->addWidget(characterEdit_, 1, 1);
    numberGrid->setColumnStretch(1, 1);
    return numberGrid;
}

void CIBtnDlg::CreateControls() {
    // Created in this order, which is the keyboard's order.
    QGroupBox* modeGroup = CreateModeGroup();
    QGroupBox* enableGroup = CreateEnableGroup();
    QGroupBox* endCharGroup = CreateEndCharGroup();
    QGroupBox* filterGroup = CreateFilterGroup();
    QGroupBox* affixGroup = CreateAffixGroup();
    QGroupBox* withdrawGroup = CreateWithdrawGroup();
    QHBoxLayout* commandRow = CreateCommandRow();
    QGridLayout* numberGrid = CreateNumberDisplay();

    auto* groups = new QGridLayout;
    groups->addWidget(modeGroup, 0, 0);
    groups->addWidget(enableGroup, 0, 1);
    groups->addWidget(endCharGroup, 0, 2);
    groups->addWidget(filterGroup, 1, 0);
    groups->addWidget(affixGroup, 1, 1);
    groups->addWidget(withdrawGroup, 1, 2);
    for (int column = 0; column < 3; ++column) groups->setColumnStretch(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(commandRow);
    layout->addLayout(numberGrid);
    layout->addStretch(1);
}

void CIBtnDlg::OnInitDialog() {
    // The language lists get their items with the first ApplyTexts; until then they are filled
    // in English so that the selections below have items to select.
    RefillComboBox(List(ids::kFormatList), texts::kFormatItems, UiLanguage::English);
    RefillComboBox(List(ids::kBuzzerList), texts::kBuzzerItems, UiLanguage::English);
    RefillComboBox(List(ids::kFamilyCodeList), texts::kFamilyCodeItems, UiLanguage::English);
    RefillComboBox(List(ids::kCrcList), texts::kCrcItems, UiLanguage::English);

    {
        const QSignalBlocker quietBuzzer(List(ids::kBuzzerList));
        const QSignalBlocker quietFamily(List(ids::kFamilyCodeList));
        const QSignalBlocker quietCrc(List(ids::kCrcList));
        const QSignalBlocker quietInterface(List(ids::kInterfaceList));
        const QSignalBlocker quietFormat(List(ids::kFormatList));
        List(ids::kBuzzerList)->setCurrentIndex(1);
        List(ids::kFamilyCodeList)->setCurrentIndex(1);
        List(ids::kCrcList)->setCurrentIndex(1);
        List(ids::kInterfaceList)->setCurrentIndex(0);
        List(ids::kFormatList)->setCurrentIndex(0);
    }

    for (QLineEdit* edit : {endCharEdit_, filterStartEdit_, filterEndEdit_}) {
        edit->setMaxLength(kIButtonHexDigits);
    }
    // The text fields' byte limit is kept by their ReaderTextField.

    {
        const QSignalBlocker quiet(endCharList_);
        endCharList_->setCurrentIndex(0);
    }
    ShowSelfDefinedEndChar(false);

    filterStartEdit_->setText(QStringLiteral("00"));
    filterEndEdit_->setText(QStringLiteral("FF"));

    numberLabel_->ChangeFont(kNumberFontHeight, kNumberFontWeight);
    numberLabel_->ChangeTextColour(kFailureColour);
    PaintCharacterColour();
}

void CIBtnDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
    for (ReaderTextField* field : textFields_) field->ApplyTexts(language);
    RefillComboBox(List(ids::kFormatList), texts::kFormatItems, language);
    RefillComboBox(List(ids::kBuzzerList), texts::kBuzzerItems, language);
    RefillComboBox(List(ids::kFamilyCodeList), texts::kFamilyCodeItems, language);
    RefillComboBox(List(ids::kCrcList), texts::kCrcItems, language);
    for (const CaptionEntry& entry : kAccessibleNames) {
        if (QWidget* control = FindControl(this, QString::fromLatin1(entry.controlId))) {
            control->setAccessibleName(Pick(entry.text, language));
        }
    }
}

// --- Block <-> controls --------------------------------------------------------------------------

void CIBtnDlg::BindControls() {
    BindingHooks hooks;
    hooks.showText = [this](const ProfileField& field, QLineEdit* edit,
                            std::span<const std::uint8_t> bytes) {
        ShowTextField(field, edit, bytes);
    };
    hooks.collectText = [this](const ProfileField& field, const QLineEdit* edit,
                               std::span<std::uint8_t> bytes) {
        CollectTextField(field, edit, bytes);
    };
    binder_ = std::make_unique<BlockBinder>(
        this, FieldBlock::IButton,
        BindingStyle{.upperCaseHex = false, .endCharEditHiddenUnlessSelfDefined = false},
        std::move(hooks));
}

void CIBtnDlg::ShowTextField(const ProfileField& field, const QLineEdit* edit,
                             std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> text = bytes.subspan(field.textOffset, field.maxBytes);
    // The text of the field up to its first zero; the length byte is not used.
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    const QByteArray shownBytes(reinterpret_cast<const char*>(text.data()),
                                static_cast<qsizetype>(end - text.begin()));
    for (ReaderTextField* shown : textFields_) {
        if (shown->Edit() == edit) shown->Show(shownBytes);
    }
}

void CIBtnDlg::CollectTextField(const ProfileField& field, const QLineEdit* edit,
                                std::span<std::uint8_t> bytes) const {
    for (const ReaderTextField* shown : textFields_) {
        if (shown->Edit() != edit) continue;
        // The field holds itself within its byte limit, cut between characters.
        const QByteArray text = shown->Collect().left(static_cast<qsizetype>(field.maxBytes));
        bytes[field.offset] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(field.textOffset));
    }
}

IButtonParamBlock CIBtnDlg::ParamBlockFromControls() const {
    // The page's checks are its buttons' (CheckEndChar, CheckFilter); collecting checks nothing.
    std::array<std::uint8_t, IButtonParamBlock::kSize> bytes{};
    binder_->Collect(bytes, 0, bytes.size());
    return IButtonParamBlock::FromBytes(bytes);
}

void CIBtnDlg::ShowParamBlock(const IButtonParamBlock& block) {
    const auto bytes = block.ToBytes();
    binder_->Show(bytes, 0, bytes.size());
}

// --- Settings profiles ---------------------------------------------------------------------------

bool CIBtnDlg::CollectProfileBlock(Profile& profile) {
    // Apply-all's checks, with their messages on the status line.
    if (CheckEndChar() && CheckFilter()) {
        profile.ibutton = ParamBlockFromControls();
        return true;
    }
    // Shown after the check, which has already given the field at fault the focus it keeps.
    BringToFront();
    return false;
}

void CIBtnDlg::ShowProfileBlock(const Profile& profile) {
    ShowParamBlock(profile.ibutton);
}

// --- The buttons ---------------------------------------------------------------------------------
// Each runs as one command section: the worker is stopped, the entries are checked, the command
// is exchanged and its outcome reported, and the worker is started again on every way out.

const DeviceHandle& CIBtnDlg::Handle() const {
    return MainWindow()->GetDeviceHandle();
}

void CIBtnDlg::Report(Result result, const texts::Outcome& outcome, const QString& successDetail) {
    CTarselDemoDlg& window = *MainWindow();
    if (result == RESULT_OK && !successDetail.isEmpty()) {
        window.ShowSuccess(Pick(outcome.success, window.GetUiLanguage()) + successDetail);
        return;
    }
    window.ReportOutcome(result, outcome.success, outcome.failure, FailureReport::StatusLineOnly);
}

bool CIBtnDlg::FailCheck(const LocalizedText& message, QLineEdit* focus) {
    MainWindow()->ShowFailure(Pick(message, MainWindow()->GetUiLanguage()));
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CIBtnDlg::CheckEndChar() {
    if (endCharList_->currentIndex() != kEndCharUserItem) return true;
    if (endCharEdit_->text().size() != kIButtonHexDigits) {
        return FailCheck(texts::kEndCharMissing, endCharEdit_);
    }
    return true;
}

bool CIBtnDlg::CheckFilter() {
    if (filterStartEdit_->text().size() != kIButtonHexDigits) {
        return FailCheck(texts::kFilterStartMissing, filterStartEdit_);
    }
    if (filterEndEdit_->text().size() != kIButtonHexDigits) {
        return FailCheck(texts::kFilterEndMissing, filterEndEdit_);
    }
    if (HexEditValue(filterStartEdit_) >= HexEditValue(filterEndEdit_)) {
        return FailCheck(texts::kFilterOrder, nullptr);
    }
    return true;
}

void CIBtnDlg::OnDetect() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        std::array<std::uint8_t, kIdentificationTextSize> info{};
        const Result result =
            RunBlockingExchange([&] { return CMD_GET_READER_INFO(Handle(), info); });
        // Bytes from the reader: one Latin-1 character each, as every other reader text.
        const auto* text = reinterpret_cast<const char*>(info.data());
        Report(result, texts::kDetect,
               QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, info.size()))));
    });
}

void CIBtnDlg::OnSetMode() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const std::uint8_t mode = ParamBlockFromControls().ibtnModeByte;
        Report(RunBlockingExchange([&] { return CMD_IBTN_SET_MODE(Handle(), mode); }),
               texts::kSetMode);
    });
}

void CIBtnDlg::OnSetEnable() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const std::uint8_t enable = ParamBlockFromControls().ibtnEnableByte;
        Report(RunBlockingExchange([&] { return CMD_IBTN_SET_ENABLE(Handle(), enable); }),
               texts::kSetEnable);
    });
}

void CIBtnDlg::OnSetEndChar() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        if (!CheckEndChar()) return;
        const std::uint8_t endChar = ParamBlockFromControls().endChar;
        Report(RunBlockingExchange([&] { return CMD_IBTN_SET_END_CHAR(Handle(), endChar); }),
               texts::kSetEndChar);
    });
}

void CIBtnDlg::OnSetFilter() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        if (!CheckFilter()) return;
        const std::uint8_t start = HexEditValue(filterStartEdit_);
        const std::uint8_t end = HexEditValue(filterEndEdit_);
        Report(RunBlockingExchange([&] { return CMD_IBTN_SET_FILTER(Handle(), start, end); }),
               texts::kSetFilter);
    });
}

// The single text commands send every byte of their fields; the field keeps a typed text within
// 15 bytes, and the command refuses anything longer (a failure, nothing sent).
void CIBtnDlg::OnSetWithdraw() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const QByteArray text = textFields_[kWithdraw]->Collect();
        Report(RunBlockingExchange([&] {
                   return CMD_IBTN_SET_WITHDRAW(
                       Handle(), reinterpret_cast<const std::uint8_t*>(text.constData()),
                       static_cast<std::uint32_t>(text.size()));
               }),
               texts::kSetWithdraw);
    });
}

void CIBtnDlg::OnSetAffix() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        const QByteArray prefix = textFields_[kPrefix]->Collect();
        const QByteArray suffix = textFields_[kSuffix]->Collect();
        Report(RunBlockingExchange([&] {
                   return CMD_IBTN_SET_AFFIX(
                       Handle(), reinterpret_cast<const std::uint8_t*>(prefix.constData()),
                       static_cast<std::uint32_t>(prefix.size()),
                       reinterpret_cast<const std::uint8_t*>(suffix.constData()),
                       static_cast<std::uint32_t>(suffix.size()));
               }),
               texts::kSetAffix);
    });
}

void CIBtnDlg::OnApplyAll() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        // The end character is checked before the filter, so with both wrong only its message
        // shows.
        if (!CheckEndChar() || !CheckFilter()) return;
        const IButtonParamBlock block = ParamBlockFromControls();
        Report(RunBlockingExchange([&] { return CMD_IBTN_APPLY_ALL(Handle(), block); }),
               texts::kApplyAll);
    });
}

void CIBtnDlg::OnRestoreDefaults() {
    // The controls keep what they show; a read-back shows the reader's defaults.
    RunWithWorkerStopped(*MainWindow(), [this] {
        Report(RunBlockingExchange([&] { return CMD_IBTN_RESTORE_DEFAULTS(Handle()); }),
               texts::kRestoreDefaults);
    });
}

void CIBtnDlg::OnReadParams() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        IButtonParamBlock b;
        IButtonTextBuffer withdraw{};
        IButtonTextBuffer prefix{};
        IButtonTextBuffer suffix{};
        const Result result = RunBlockingExchange([&] {
            return CMD_IBTN_READ_PARAMS(Handle(), &b.ibtnModeByte, &b.ibtnEnableByte, &b.endChar,
                                        &b.reserved, &b.filterStart, &b.filterEnd,
                                        &b.withdrawLength, &withdraw, &b.prefixLength,
                                        &b.suffixLength, &prefix, &suffix);
        });
        // A failed read leaves every control as it was.
        if (result == RESULT_OK) {
            std::copy_n(withdraw.begin(), kIButtonTextMax, b.withdrawText.begin());
            std::copy_n(prefix.begin(), kIButtonTextMax, b.prefixText.begin());
            std::copy_n(suffix.begin(), kIButtonTextMax, b.suffixText.begin());
            ShowParamBlock(b);
        }
        Report(result, texts::kReadParams);
    });
}

void CIBtnDlg::OnGetDeviceId() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        std::uint8_t idHigh = 0;
        std::uint8_t idLow = 0;
        const Result result = RunBlockingExchange([&] {
            return CMD_GET_DEVICE_ID(Handle(), &idHigh, &idLow, kIButtonPageDeviceIdTimeoutMs);
        });
        Report(result, texts::kDeviceId,
               QString::asprintf("%02X%02X", static_cast<unsigned>(idHigh),
                                 static_cast<unsigned>(idLow)));
    });
}

void CIBtnDlg::OnEndCharSelected(int index) {
    // Only the self-defined entry shows; its text and the reader stay as they are.
    ShowSelfDefinedEndChar(index == kEndCharUserItem);
}

void CIBtnDlg::ShowSelfDefinedEndChar(bool shown) {
    endCharLabel_->setVisible(shown);
    endCharEdit_->setVisible(shown);
}

// --- The number display --------------------------------------------------------------------------

void CIBtnDlg::ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> number =
        bytes.first(std::min<std::size_t>(count, bytes.size()));
    QString hexText;
    QString characterText;
    for (const std::uint8_t byte : number) {
        hexText += QString::asprintf("%02X ", static_cast<unsigned>(byte));
        // Each byte is one Latin-1 character; a 1 is left out, and a 0 (the end of a
        // zero-terminated text) adds nothing.
        if (byte != 0 && byte != 1) characterText += QChar::fromLatin1(static_cast<char>(byte));
    }

    // Both displays change colour with every number, so a new touch of the same iButton can be
    // told from the last one.
    numberLabel_->ChangeTextColour(numbersShown % 2 == 0 ? kFailureColour : kSuccessColour);
    numberLabel_->setText(hexText);
    characterEdit_->setText(characterText);
    characterColour_ = characterColour_ == kFailureColour ? kSuccessColour : kFailureColour;
    PaintCharacterColour();
    ++numbersShown;
}

void CIBtnDlg::PaintCharacterColour() {
    QPalette colours = characterEdit_->palette();
    colours.setColor(QPalette::Text, ToQColor(characterColour_));
    characterEdit_->setPalette(colours);
    characterEdit_->update();
}

}  // namespace tarsel
