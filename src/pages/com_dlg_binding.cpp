// The MSR settings page's block binding: one row per group of the block's bytes, each a Show
// and a Collect function, read in both directions by read-back, apply-all, profiles and the
// groups' own buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/controls.h"
#include "app/hex_entry.h"
#include "pages/com_dlg.h"
#include "pages/com_dlg_controls.h"
#include "pages/com_dlg_texts.h"

namespace tarsel {

namespace com_page {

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

}  // namespace com_page

namespace texts = com_texts;
using namespace com_page;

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

// --- Shared readings of the controls -------------------------------------------------------------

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

// --- The table's rows ----------------------------------------------------------------------------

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
