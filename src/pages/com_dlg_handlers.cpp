// The MSR settings page's buttons, one per group and one per reader operation, and the filter
// fields' arrangement. Each button takes the values it sends from the block binding's rows, so a
// group's button and apply-all read the controls the same way.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/blocking_exchange.h"
#include "app/command_interlock.h"
#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/com_dlg.h"
#include "pages/com_dlg_controls.h"
#include "pages/com_dlg_texts.h"
#include "protocol/identification.h"

namespace tarsel {

namespace texts = com_texts;
using namespace com_page;

namespace {

// Buffers the reader's answers are read into (zero-filled, read as zero-terminated texts).
constexpr std::size_t kVersionBufferSize = 200;

}  // namespace

// --- Filter arrangement --------------------------------------------------------------------------

void CComDlg::SetFilterFieldLimit(int way) {
    const bool characterRange = way == FILTER_CHARACTER_RANGE;
    // The limit is one character in character range and two for any other way, raised to the
    // length already held. An empty field gets 1 or 2; a field holding "125" gets max(1, 3) = 3.
    const int limit = characterRange ? kCharacterRangeLength : kPositionRangeLength;
    for (const FilterBoundary& row : boundaries_) {
        // The limit is for typing only: a shorter limit would cut what the field holds (a
        // position of two or three digits when the way turns to character range).
        row.edit->setMaxLength(std::max(limit, static_cast<int>(row.edit->text().size())));
        // A character goes out as one 7-bit byte; a position is read as a number when sent.
        row.edit->setValidator(characterRange ? characterRangeValidator_ : nullptr);
    }
}

// ShowFilter calls this before it fills the rows, so the open branch may leave contents and ticks
// alone. The two range ways open the rows; any other value, -1 for no selection included, closes
// and empties them.
void CComDlg::UpdateFilterWay(int way) {
    const bool open = way == FILTER_CHARACTER_RANGE || way == FILTER_POSITION_RANGE;
    if (open) {
        for (QGroupBox* group : filterTrackGroups_) group->setEnabled(true);
        // Label and edit box are not enabled here: they follow the row's own check box through
        // SetBoundaryRowOpen, so an unticked row stays closed for typing.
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
        // Unticking matters as much as emptying: SetDataFilter copies the check boxes whatever the
        // way is, so a tick left behind would go out as a limit in force beside a value of 0.
        ClearBoundaryRow(row);
    }
}

// Group box and check box are left out on purpose of the switch: a closed row must still let the
// user tick its box to open it.
void CComDlg::SetBoundaryRowOpen(const FilterBoundary& row, bool open) {
    row.label->setEnabled(open);
    row.edit->setEnabled(open);
}

// Closes and empties the row directly, so the result does not depend on the toggle handler
// running. Whether the check box stays enabled is left to the caller: ShowFilter disables it for a
// position of 0, and UpdateFilterWay for a closed way.
void CComDlg::ClearBoundaryRow(const FilterBoundary& row) {
    CheckQuietly(row.check, false);
    SetBoundaryRowOpen(row, false);
    row.edit->clear();
}

// Brings a row into the state it has when the user ticks it and types the value. ShowFilter has
// set the length limit for the way by then, and this raises it for this one field when the text
// needs more.
void CComDlg::ShowBoundaryValue(const FilterBoundary& row, const QString& text) {
    row.group->setEnabled(true);
    row.check->setEnabled(true);
    CheckQuietly(row.check, true);
    SetBoundaryRowOpen(row, true);
    // A position can need a third digit; the field never cuts what the reader holds.
    if (text.size() > row.edit->maxLength()) row.edit->setMaxLength(static_cast<int>(text.size()));
    // The text goes in after the limit is raised, because QLineEdit cuts text at its maximum
    // length: "200" under a limit of 2 would be shown as "20".
    row.edit->setText(text);
}

void CComDlg::OnFilterBoundaryToggled(std::size_t boundary, bool checked) {
    const FilterBoundary& row = boundaries_[boundary];
    SetBoundaryRowOpen(row, checked);
    // CollectFilter ignores the check boxes and takes a character in a field as a limit in force,
    // so text left in an unticked row would still be sent by apply-all.
    if (!checked) row.edit->clear();
}

void CComDlg::ShowUserEndChar() {
    const int selected = endCharList_->currentIndex();
    // Without a selection both controls keep their present visibility.
    if (selected == -1) return;
    // Hiding keeps the text, so choosing "Sel-define" again brings it back.
    const bool userDefined = selected == kEndCharUserItem;
    userEndCharLabel_->setVisible(userDefined);
    userEndCharEdit_->setVisible(userDefined);
}

// --- Buttons -------------------------------------------------------------------------------------

void CComDlg::DetectDevice() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        // The zero fill ends the text when the reader writes fewer bytes than the buffer holds.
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
        // The length is passed explicitly. For the bytes 'V', '1', 0 the end is at index 2 and two
        // characters are taken; with no zero among the first 199 bytes, all 199 are taken.
        const QString versionText = QString::fromLatin1(
            reinterpret_cast<const char*>(version.data()), std::distance(version.begin(), end));
        // The placeholder is replaced as plain text, not through a printf-style call, so a percent
        // sign in the reader's answer has no effect.
        main.ShowSuccess(Pick(texts::kDetectDevice.success, language)
                             .replace(QStringLiteral("%s"), versionText));
    });
}

void CComDlg::SetInterface() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        MsrParamBlock block;
        QWidget* list = nullptr;
        if (CollectRow(kInterfaceRow, block, &list) == MsrControlsCheck::NoSelection) {
            ReportNoSelection(qobject_cast<const QComboBox*>(list));
            return;
        }
        const int interfaceMode = block.interfaceByte & INTERFACE_MODE_MASK;
        const int binary = (block.interfaceByte & INTERFACE_BINARY) != 0 ? 1 : 0;
        const std::uint32_t readMode = (block.interfaceByte & INTERFACE_COMMAND_READ) != 0 ? 1 : 0;
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_INTERFACE(main.GetDeviceHandle(), interfaceMode, binary, readMode);
        });
        main.ReportOutcome(result, texts::kSetInterface.success, texts::kSetInterface.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetTrackOutput() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        CTarselDemoDlg& main = *MainWindow();
        MsrParamBlock block;
        CollectRow(kSentinelRow, block);
        CollectRow(kTrackMaskRow, block);
        switch (CollectRow(kEndCharRow, block)) {
            case MsrControlsCheck::NoSelection:
                ReportNoSelection(endCharList_);
                return;
            case MsrControlsCheck::EndCharNotTwoDigits:
                main.ReportFailureWithBox(Pick(texts::kSelfDefineEndChar, main.GetUiLanguage()));
                userEndCharEdit_->setFocus();
                return;
            default:
                break;
        }
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_TRACK_OUTPUT(main.GetDeviceHandle(), block.t1StartSentinel,
                                        block.t1EndSentinel, block.t2StartSentinel,
                                        block.t2EndSentinel, block.t3StartSentinel,
                                        block.t3EndSentinel, (block.trackMask & TRACK_OUT_1) != 0,
                                        (block.trackMask & TRACK_OUT_2) != 0,
                                        (block.trackMask & TRACK_OUT_3) != 0, block.endChar);
        });
        main.ReportOutcome(result, texts::kSetTrackOutput.success, texts::kSetTrackOutput.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetBuzzer() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        MsrParamBlock block;
        CollectRow(kBeepFlagsRow, block);
        if (CollectRow(kFrequencyRow, block) == MsrControlsCheck::NoSelection) {
            ReportNoSelection(beepFrequencyList_);
            return;
        }
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_BEEP(main.GetDeviceHandle(), (block.beepFlags & BEEP_ON_GOOD) != 0,
                                (block.beepFlags & BEEP_ON_BAD) != 0, block.beepFrequency);
        });
        main.ReportOutcome(result, texts::kSetBeep.success, texts::kSetBeep.failure,
                           FailureReport::BoxThenStatusLine);
    });
}

void CComDlg::SetSpeed() {
    RunWithWorkerStopped(*MainWindow(), [this] {
        MsrParamBlock block;
        if (CollectRow(kSpeedRow, block) == MsrControlsCheck::NoSelection) {
            ReportNoSelection(speedList_);
            return;
        }
        CTarselDemoDlg& main = *MainWindow();
        const Result result = RunBlockingExchange(
            [&] { return CMD_SET_SPEED(main.GetDeviceHandle(), block.speedIndex); });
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
        // Until that read-back the page holds the earlier values, and apply-all would send them
        // over the restored ones.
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
        MsrParamBlock block;
        if (CollectRow(kDecodeRow, block) == MsrControlsCheck::NoDecodeMode) {
            main.GetDialogs().ShowMessageBox(this, Pick(texts::kNoDecodeMode, language),
                                             Pick(texts::kLowerCaseErrorCaption, language),
                                             MessageIcon::Error, MessageButtons::Ok);
            return;
        }
        const auto on = [&](std::uint8_t bit) { return (block.decodeMask & bit) != 0; };
        const Result result = RunBlockingExchange([&] {
            return CMD_SET_DECODE(main.GetDeviceHandle(), on(DECODE_ISO), on(DECODE_AAMVA),
                                  on(DECODE_CADMV), on(DECODE_RAW), on(DECODE_JIS2));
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
            CollectRow(kDeviceIdRow, block) != MsrControlsCheck::Complete) {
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
            // Here the check box decides whether a limit is in force, and the flag travels beside
            // the value. CollectFilter instead goes by the field's text and sets FILTER_ENABLED in
            // the byte itself.
            limitOn[index] = boundaries_[index].check->isChecked();
        }
        const int way = filterWayList_->currentIndex();
        if (way == -1) {
            ReportNoSelection(filterWayList_);
            return;
        }
        // A way that uses no boundaries skips the loop below and sends these zeros.
        std::array<std::uint8_t, kBoundaryCount> values{};
        if (way == FILTER_CHARACTER_RANGE || way == FILTER_POSITION_RANGE) {
            for (std::size_t index = 0; index < kBoundaryCount; ++index) {
                QLineEdit* edit = boundaries_[index].edit;
                // In character range "A" gives 65 and a character above 0x7F gives nullopt; in
                // position range "12" gives 12 and "300" gives nullopt. An empty field gives 0,
                // which is accepted as long as its box is unticked.
                const std::optional<std::uint8_t> value = BoundaryValue(index, way);
                // An empty boundary in force and one that would not go out as typed get the
                // same message.
                if ((edit->text().isEmpty() && limitOn[index]) || !value) {
                    // The first field at fault in boundary order is reported and the command is
                    // not sent, so the reader gets either all six boundaries or none.
                    ReportInvalidBoundary(edit);
                    return;
                }
                values[index] = *value;
            }
        }
        // Flags and values alternate in boundary order, start before end for each track. The cast
        // of the way loses nothing, since -1 has been turned away above.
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

}  // namespace tarsel
