// The MSR settings page's block binding: one row per group of the block's bytes, shown and
// collected through the block's description, read in both directions by read-back, apply-all,
// profiles and the groups' own buttons.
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
#include "pages/com_dlg.h"
#include "pages/com_dlg_controls.h"
#include "pages/com_dlg_texts.h"

namespace tarsel {

namespace com_page {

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
    {texts::kInterfaceField, Block::kInterfaceByteOffset, Block::kT1StartSentinelOffset},
    {texts::kSentinelField, Block::kT1StartSentinelOffset, Block::kTrackMaskOffset},
    {texts::kTrackMaskField, Block::kTrackMaskOffset, Block::kEndCharOffset},
    {texts::kEndCharField, Block::kEndCharOffset, Block::kBeepFlagsOffset},
    {texts::kBeepFlagsField, Block::kBeepFlagsOffset, Block::kSpeedIndexOffset},
    {texts::kSpeedField, Block::kSpeedIndexOffset, Block::kDecodeMaskOffset},
    // The page never sends an empty mask: a reader without a decode mode reads no card.
    {texts::kDecodeField, Block::kDecodeMaskOffset, Block::kFilterModeOffset,
     &CComDlg::CheckDecodeModes},
    {texts::kFilterField, Block::kFilterModeOffset, Block::kDeviceIdOffset},
    {texts::kDeviceIdField, Block::kDeviceIdOffset, Block::kBeepFrequencyOffset},
    {texts::kFrequencyField, Block::kBeepFrequencyOffset, Block::kSize},
}};

namespace {

MsrControlsCheck ControlsCheckOf(BindingCheck check) {
    switch (check) {
        case BindingCheck::Complete:
            return MsrControlsCheck::Complete;
        case BindingCheck::NoSelection:
            return MsrControlsCheck::NoSelection;
        case BindingCheck::EndCharNotTwoDigits:
            return MsrControlsCheck::EndCharNotTwoDigits;
        case BindingCheck::HexLength:
            return MsrControlsCheck::DeviceIdLength;
        case BindingCheck::BoundaryInvalid:
            return MsrControlsCheck::FilterBoundaryInvalid;
    }
    return MsrControlsCheck::NoSelection;
}

}  // namespace

void CComDlg::BindControls() {
    BindingHooks hooks;
    hooks.showBoundary = [this](const ProfileField& field, QLineEdit*,
                                std::span<const std::uint8_t> bytes) {
        ShowBoundary(field, bytes);
    };
    hooks.collectBoundary = [this](const ProfileField& field, const QLineEdit*,
                                   std::span<std::uint8_t> bytes) {
        return CollectBoundary(field, bytes);
    };
    hooks.shown = [this](const ProfileField& field, std::span<const std::uint8_t> bytes) {
        OnSettingShown(field, bytes);
    };
    binder_ = std::make_unique<BlockBinder>(
        this, FieldBlock::Msr,
        BindingStyle{.upperCaseHex = true, .endCharEditHiddenUnlessSelfDefined = true},
        std::move(hooks));
}

void CComDlg::ShowMsrParamBlock(const MsrParamBlock& block) {
    const auto bytes = block.ToBytes();
    binder_->Show(bytes, 0, bytes.size());
}

MsrControlsCheck CComDlg::CollectRow(std::size_t row, MsrParamBlock& block,
                                     QWidget** atFault) const {
    const BlockBinding& binding = kBlockBindings[row];
    auto bytes = block.ToBytes();
    const BindingOutcome outcome = binder_->Collect(bytes, binding.firstByte, binding.endByte);
    block = MsrParamBlock::FromBytes(bytes);
    if (outcome.check != BindingCheck::Complete) {
        if (atFault != nullptr) *atFault = binder_->Control(*outcome.field);
        return ControlsCheckOf(outcome.check);
    }
    return binding.check != nullptr ? (this->*binding.check)() : MsrControlsCheck::Complete;
}

MsrBlockFromControls CComDlg::CollectMsrParamBlock() const {
    MsrBlockFromControls collected;
    for (std::size_t row = 0; row < kBlockBindings.size(); ++row) {
        QWidget* atFault = nullptr;
        collected.check = CollectRow(row, collected.block, &atFault);
        // Only a list and a boundary are named; the other checks have one control each.
        if (collected.check == MsrControlsCheck::NoSelection ||
            collected.check == MsrControlsCheck::FilterBoundaryInvalid) {
            collected.atFault = atFault;
        }
        if (collected.check != MsrControlsCheck::Complete) return collected;
    }
    return collected;
}

// --- What the description does not say -----------------------------------------------------------

void CComDlg::OnSettingShown(const ProfileField& field, std::span<const std::uint8_t> bytes) {
    // A way above 3 has no item: no selection, and the fields closed.
    if (field.offset == Block::kFilterModeOffset) UpdateFilterWay(bytes[field.offset]);
    if (field.offset == Block::kDeviceIdOffset) deviceIdSource_ = DeviceIdSource::Block;
}

void CComDlg::ShowBoundary(const ProfileField& field, std::span<const std::uint8_t> bytes) {
    const std::uint8_t way = bytes[Block::kFilterModeOffset];
    if (way != FILTER_CHARACTER_RANGE && way != FILTER_POSITION_RANGE) return;
    // Rows the block does not hold are cleared, so that a later apply-all sends none of them.
    const FilterBoundary& row = boundaries_[field.offset - Block::kFilterBytesOffset];
    const std::uint8_t byte = bytes[field.offset];
    if (way == FILTER_CHARACTER_RANGE) {
        if ((byte & FILTER_ENABLED) != 0) {
            ShowBoundaryValue(row, ByteAsText(static_cast<std::uint8_t>(byte & ~FILTER_ENABLED)));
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

bool CComDlg::CollectBoundary(const ProfileField& field, std::span<std::uint8_t> bytes) const {
    const int way = filterWayList_->currentIndex();
    const std::size_t index = field.offset - Block::kFilterBytesOffset;
    const std::optional<std::uint8_t> value = BoundaryValue(index, way);
    if (!value) return false;
    // The check boxes are not consulted: a character in its field is a limit in force.
    const bool inForce =
        way == FILTER_CHARACTER_RANGE && !boundaries_[index].edit->text().isEmpty();
    bytes[field.offset] = inForce ? static_cast<std::uint8_t>(*value | FILTER_ENABLED) : *value;
    return true;
}

MsrControlsCheck CComDlg::CheckDecodeModes() const {
    return DecodeModeChosen() ? MsrControlsCheck::Complete : MsrControlsCheck::NoDecodeMode;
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

bool CComDlg::DecodeModeChosen() const {
    return std::any_of(decodeChecks_.begin(), decodeChecks_.end(),
                       [](const QCheckBox* check) { return check->isChecked(); });
}

}  // namespace tarsel
