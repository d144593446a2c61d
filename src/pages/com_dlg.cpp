/*
 * Runs the MSR settings page: it sets the starting state of the controls, connects them to their
 * handlers, and moves the whole settings block between reader, controls and profiles. A read-back
 * goes from the reader into a zeroed buffer, then into a block, then into the controls, and the
 * controls are collected again to find the rows they cannot reproduce. Apply-all and profile
 * saving go the other way and stop at the first failed check, which is explained in a message box.
 * The rows found inexact and the length of a short reply stay in members, so the note about them
 * can be rebuilt when the language changes.
 */
#include "pages/com_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/blocking_exchange.h"
#include "app/command_interlock.h"
#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/com_dlg_controls.h"
#include "pages/com_dlg_texts.h"

// The MSR settings page itself: construction, texts, read-back and apply-all, profiles and the
// messages for controls that make no block. The controls are built in com_dlg_layout.cpp, the
// groups' buttons live in com_dlg_handlers.cpp and the block <-> controls rows in
// com_dlg_binding.cpp.
namespace tarsel {

namespace texts = com_texts;
using namespace com_page;

// The order matters: binding needs the controls to exist, and the initial selections need the list
// items that binding supplies. The handlers are connected last, so nothing set during
// initialisation can reach them.
CComDlg::CComDlg(CTarselDemoDlg* mainWindow, QWidget* parent) : CPage(mainWindow, parent) {
    CreateControls();
    BindControls();
    OnInitDialog();
    WireHandlers();
    connect(mainWindow, &CTarselDemoDlg::ReaderIdentified, this, &CComDlg::OnReaderIdentified);
}

void CComDlg::OnInitDialog() {
    SelectQuietly(interfaceList_, 0);
    SelectQuietly(dataFormatList_, 0);
    SelectQuietly(endCharList_, kEndCharEnterItem);

    // The number lists have their items from the block's description.
    SelectQuietly(speedList_, 0);

    // The edits and the default sentinels share one index, so both must keep the same order: start
    // then end sentinel, track by track.
    for (std::size_t index = 0; index < sentinelEdits_.size(); ++index) {
        sentinelEdits_[index]->setMaxLength(kSentinelLength);
        sentinelEdits_[index]->setText(ByteAsText(kDefaultTrackSentinels[index]));
    }

    // The label and its field are hidden as a pair, because the end character preselected above is
    // a fixed list item and not one the operator types.
    userEndCharLabel_->hide();
    userEndCharEdit_->hide();
    for (QCheckBox* check : trackOutChecks_) CheckQuietly(check, true);

    userEndCharEdit_->setMaxLength(kUserEndCharDigits);
    CheckQuietly(beepOnBadCheck_, true);
    CheckQuietly(beepOnGoodCheck_, true);

    // An empty list has no item 0 to select, hence the count check; the read-mode list below is
    // guarded in the same way.
    if (beepFrequencyList_->count() > 0) SelectQuietly(beepFrequencyList_, 0);

    for (QCheckBox* check : decodeChecks_) CheckQuietly(check, true);

    deviceIdEdit_->setMaxLength(kDeviceIdDigits);

    if (readModeList_->count() > 0) SelectQuietly(readModeList_, 0);
    // List 1058 stays empty until the first language is applied, which also closes the filter.
}

void CComDlg::WireHandlers() {
    // The page keeps no pointers to its push buttons, so each one is looked up by its id at the
    // moment it is connected.
    const auto button = [this](const char* id) {
        return FindControlAs<QPushButton>(this, QString::fromLatin1(id));
    };
    connect(button(ids::kDetectDevice), &QPushButton::clicked, this, &CComDlg::DetectDevice);
    connect(button(ids::kSetInterface), &QPushButton::clicked, this, &CComDlg::SetInterface);
    connect(button(ids::kSetTrackOutput), &QPushButton::clicked, this, &CComDlg::SetTrackOutput);
    connect(button(ids::kSetBeep), &QPushButton::clicked, this, &CComDlg::SetBuzzer);
    connect(button(ids::kSetSpeed), &QPushButton::clicked, this, &CComDlg::SetSpeed);
    connect(button(ids::kClearCache), &QPushButton::clicked, this, &CComDlg::ClearCache);
    connect(button(ids::kRestoreDefaults), &QPushButton::clicked, this, &CComDlg::RestoreDefaults);
    connect(button(ids::kReadBack), &QPushButton::clicked, this, &CComDlg::ReadBackMsrSettings);
    connect(button(ids::kSetFilter), &QPushButton::clicked, this, &CComDlg::SetDataFilter);
    connect(button(ids::kApplyAll), &QPushButton::clicked, this, &CComDlg::ApplyAllMsrSettings);
    connect(button(ids::kSetDecode), &QPushButton::clicked, this, &CComDlg::SetDecodeModes);
    connect(button(ids::kSetDeviceId), &QPushButton::clicked, this, &CComDlg::SetDeviceId);
    // QComboBox emits activated only for a choice made by the user. Code that changes the
    // selection must therefore update the dependent fields itself, as ApplyTexts does for the
    // filter way.
    connect(endCharList_, &QComboBox::activated, this, &CComDlg::ShowUserEndChar);
    connect(filterWayList_, &QComboBox::activated, this, &CComDlg::UpdateFilterWay);
    for (std::size_t index = 0; index < boundaries_.size(); ++index) {
        // Unlike activated, toggled also fires when code changes the check state, unless signals
        // are blocked. The index is captured by value because the loop variable is gone by the
        // time the lambda runs.
        connect(boundaries_[index].check, &QCheckBox::toggled, this,
                [this, index](bool checked) { OnFilterBoundaryToggled(index, checked); });
    }
    // QLineEdit emits textEdited for typing but not for setText. With textChanged, filling the
    // field on connect would mark the text as the operator's, and the next reader's ID would no
    // longer replace it.
    connect(deviceIdEdit_, &QLineEdit::textEdited, this,
            [this] { deviceIdSource_ = DeviceIdSource::Operator; });
}

void CComDlg::OnReaderIdentified() {
    // An untouched field sends back the ID the reader has, not 0000: it shows the ID of the
    // reader last opened until a block or the operator puts something else there.
    if (deviceIdSource_ != DeviceIdSource::Initial && deviceIdSource_ != DeviceIdSource::Connect) {
        return;
    }
    // The ID is shown as four upper-case hex digits with leading zeros: 0x1A becomes "001A".
    const std::optional<std::uint16_t> id = MainWindow()->ReaderDeviceId();
    // Without an answer the field must not keep another reader's ID.
    deviceIdEdit_->setText(id ? QString::asprintf("%04X", static_cast<unsigned>(*id)) : QString());
    // Both states let the next identified reader overwrite the field; only text from a block or
    // the operator makes the early return above apply.
    deviceIdSource_ = id ? DeviceIdSource::Connect : DeviceIdSource::Initial;
}

void CComDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
    // Runs after ApplyCaptions because the accessible names are built from the row labels' new
    // text. Row n owns edits 2n and 2n+1, so row 1 names edit 2 as its start sentinel and edit 3
    // as its end sentinel.
    for (std::size_t track = 0; track < sentinelRowLabels_.size(); ++track) {
        const QString row = sentinelRowLabels_[track]->text();
        sentinelEdits_[track * 2]->setAccessibleName(
            row + QString::fromLatin1(texts::kStartSentinelSuffix));
        sentinelEdits_[track * 2 + 1]->setAccessibleName(
            row + QString::fromLatin1(texts::kEndSentinelSuffix));
    }
    RefillComboBox(readModeList_, texts::kReadModeItems, language);
    RefillComboBox(filterWayList_, texts::kFilterWayItems, language);
    // A list without a selection reports index -1; it is raised to 0, a way that keeps the filter
    // fields closed.
    UpdateFilterWay(std::max(filterWayList_->currentIndex(), 0));
    ShowReadBackNote(language);
}

// --- Read-back and apply-all ---------------------------------------------------------------------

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
            // The reported length is clamped at both ends: a negative one counts as 0 and a longer
            // one as the block's size.
            const auto length =
                std::min(static_cast<std::size_t>(std::max(blockLength, 0)), MsrParamBlock::kSize);
            // Must follow ShowMsrParamBlock, since the comparison collects from the controls; run
            // earlier, it would judge what they held before this read.
            inexactRows_ = RowsNotShownExactly(block, length);
            // Cleared first, so that a full reply also removes the length left by an earlier short
            // one.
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
        // A failed check has already been explained to the operator at this point, and nothing is
        // sent.
        if (!ExplainControlsCheck(collected)) return;
        const Result result = RunBlockingExchange(
            [&] { return CMD_APPLY_ALL(main.GetDeviceHandle(), collected.block); });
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
        // Each row starts from a fresh copy of the block read, so a difference found is that row's
        // own and not left over from an earlier row.
        MsrParamBlock again = block;
        const bool collected = CollectRow(row, again) == MsrControlsCheck::Complete;
        // endByte is one past the row's last byte. A row covering bytes 8 to 11 has endByte 12, so
        // with a length of 10 it is listed even if collecting it changes nothing.
        if (!collected || again != block || kBlockBindings[row].endByte > length) {
            rows.push_back(row);
        }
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
    // The rows are kept as indices and named only here, which lets the same result be shown again
    // in another language.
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
    // The caption is the label whose buddy is the list; without such a label the object name set
    // above is used.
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
            // The failed check carries a plain QWidget, so the cast confirms its type. If it is
            // null or of another type no box appears, but the result is still false.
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
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new check is left unhandled.
    return false;
}

// --- Settings profiles ---------------------------------------------------------------------------

bool CComDlg::CollectProfileBlock(Profile& profile) {
    // The profile's block is written only when every check passes; on failure it stays as the
    // caller passed it.
    const MsrBlockFromControls collected = CollectMsrParamBlock();
    if (collected.check == MsrControlsCheck::Complete) {
        profile.msr = collected.block;
        return true;
    }
    // The page is brought forward before any message, so the operator sees the controls it is
    // about.
    BringToFront();
    if (collected.check == MsrControlsCheck::NoSelection) {
        // Apply-all ends silently here; a save that wrote nothing must say so.
        const UiLanguage language = MainWindow()->GetUiLanguage();
        MainWindow()->GetDialogs().ShowMessageBox(this, Pick(texts::kProfileNoSelection, language),
                                                  Pick(texts::kProfileErrorCaption, language),
                                                  MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    // Complete has been handled above, so this shows the message for the remaining checks and
    // returns false.
    return ExplainControlsCheck(collected);
}

void CComDlg::ShowProfileBlock(const Profile& profile) {
    ShowMsrParamBlock(profile.msr);
    // The page no longer shows the last read-back.
    inexactRows_.clear();
    // With the rows and the length both cleared, the call below empties and hides the note.
    shortReplyLength_.reset();
    ShowReadBackNote(MainWindow()->GetUiLanguage());
}

}  // namespace tarsel
