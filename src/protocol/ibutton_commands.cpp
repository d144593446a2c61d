/*
 * Packs iButton settings into command frames and unpacks the settings block a reader returns.
 * Plain byte settings go through SendSetting, while the text commands check their lengths, fill a
 * frame themselves and hand it to SendFrame; both paths end in RunCommand, which the read-back
 * calls directly. IButtonParamBlock converts between named fields and the 54-byte layout that the
 * write-all and read-back commands share. No state is kept between calls, and each command refuses
 * an empty handle before it builds a frame.
 */
#include "protocol/ibutton_commands.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/command.h"
#include "protocol/command_codes.h"
#include "protocol/frames.h"

namespace tarsel {
namespace {

// Frame parameter offsets of the text commands.
constexpr std::size_t kWithdrawLengthParam = 0;
constexpr std::size_t kWithdrawTextParam = 1;
// Each affix text follows its own length byte: prefix length at 0, text at 1 to 15, suffix length
// at 16, text at 17 to 31. The settings block orders them differently, with both lengths before
// both texts, so these offsets can't be reused there.
constexpr std::size_t kAffixPrefixLengthParam = 0;
constexpr std::size_t kAffixPrefixTextParam = 1;
constexpr std::size_t kAffixSuffixLengthParam = 16;
constexpr std::size_t kAffixSuffixTextParam = 17;

// Callers test the full 32-bit length before it is narrowed to a byte; otherwise 256 would become
// 0 and pass as an empty text.
bool TextLengthFits(std::uint32_t length) {
    return length <= kIButtonTextMax;
}

// A text field: the first length bytes of text, zeros after them, no terminator.
std::array<std::uint8_t, kIButtonTextMax> TextField(const std::uint8_t* text,
                                                    std::uint32_t length) {
    std::array<std::uint8_t, kIButtonTextMax> field{};
    // The cap keeps the copy inside the field. With length 3, three bytes are copied and the other
    // twelve stay 0 from the initializer.
    std::copy_n(text, std::min<std::size_t>(length, field.size()), field.begin());
    return field;
}

Result SendSetting(const DeviceHandle& handle, const CommandInfo& info,
                   std::initializer_list<std::uint8_t> params) {
    if (!handle) return RESULT_INVALID;
    CommandFrame frame(info);
    // SetParams copies the bytes into the frame, so the list need not outlive this call. Values
    // that don't fit the command's frame size are dropped, so another parameter needs a large
    // enough frameSize as well.
    frame.SetParams(0, std::span<const std::uint8_t>(params.begin(), params.size()));
    ReplyFrame reply;
    return RunCommand(handle, frame, info, reply);
}

// Does not test the handle itself; each caller does so before building its frame.
Result SendFrame(const DeviceHandle& handle, const CommandInfo& info, const CommandFrame& frame) {
    ReplyFrame reply;
    return RunCommand(handle, frame, info, reply);
}

}  // namespace

IButtonParamBlock IButtonParamBlock::FromBytes(std::span<const std::uint8_t> bytes) {
    // Returning 0 past the end lets a short block decode without a length check per field: ten
    // bytes fill everything up to withdrawLength and the first three bytes of withdrawText, and
    // the rest reads 0.
    const auto at = [&](std::size_t offset) -> std::uint8_t {
        return offset < bytes.size() ? bytes[offset] : 0;
    };
    const auto text = [&](std::size_t offset, std::array<std::uint8_t, kIButtonTextMax>& field) {
        for (std::size_t i = 0; i < field.size(); ++i) field[i] = at(offset + i);
    };
    IButtonParamBlock block;
    block.ibtnModeByte = at(kModeOffset);
    block.ibtnEnableByte = at(kEnableOffset);
    block.endChar = at(kEndCharOffset);
    block.reserved = at(kReservedOffset);
    block.filterStart = at(kFilterStartOffset);
    block.filterEnd = at(kFilterEndOffset);
    block.withdrawLength = at(kWithdrawLengthOffset);
    text(kWithdrawTextOffset, block.withdrawText);
    block.prefixLength = at(kPrefixLengthOffset);
    block.suffixLength = at(kSuffixLengthOffset);
    text(kPrefixTextOffset, block.prefixText);
    text(kSuffixTextOffset, block.suffixText);
    return block;
}

// Mirrors FromBytes offset by offset, so a field added to one must be added to the other. The last
// text starts at 39 and takes 15 bytes, ending exactly at kSize, 54.
std::array<std::uint8_t, IButtonParamBlock::kSize> IButtonParamBlock::ToBytes() const {
    std::array<std::uint8_t, kSize> bytes{};
    bytes[kModeOffset] = ibtnModeByte;
    bytes[kEnableOffset] = ibtnEnableByte;
    bytes[kEndCharOffset] = endChar;
    bytes[kReservedOffset] = reserved;
    bytes[kFilterStartOffset] = filterStart;
    bytes[kFilterEndOffset] = filterEnd;
    bytes[kWithdrawLengthOffset] = withdrawLength;
    std::copy(withdrawText.begin(), withdrawText.end(), bytes.begin() + kWithdrawTextOffset);
    bytes[kPrefixLengthOffset] = prefixLength;
    bytes[kSuffixLengthOffset] = suffixLength;
    std::copy(prefixText.begin(), prefixText.end(), bytes.begin() + kPrefixTextOffset);
    std::copy(suffixText.begin(), suffixText.end(), bytes.begin() + kSuffixTextOffset);
    return bytes;
}

Result CMD_IBTN_SET_MODE(const DeviceHandle& handle, std::uint8_t ibtnModeByte) {
    return SendSetting(handle, command_info::IbtnSetMode, {ibtnModeByte});
}

Result CMD_IBTN_SET_END_CHAR(const DeviceHandle& handle, std::uint8_t endChar) {
    return SendSetting(handle, command_info::IbtnSetEndChar, {endChar});
}

Result CMD_IBTN_SET_ENABLE(const DeviceHandle& handle, std::uint8_t ibtnEnableByte) {
    return SendSetting(handle, command_info::IbtnSetEnable, {ibtnEnableByte});
}

Result CMD_IBTN_SET_FILTER(const DeviceHandle& handle, std::uint8_t filterStart,
                           std::uint8_t filterEnd) {
    return SendSetting(handle, command_info::IbtnSetFilter, {filterStart, filterEnd});
}

Result CMD_IBTN_RESTORE_DEFAULTS(const DeviceHandle& handle) {
    // The empty list leaves the parameter area, if the frame has one, zero-filled by the
    // constructor.
    return SendSetting(handle, command_info::IbtnRestoreDefaults, {});
}

Result CMD_IBTN_SET_WITHDRAW(const DeviceHandle& handle, const std::uint8_t* text,
                             std::uint32_t length) {
    if (!handle) return RESULT_INVALID;
    // A null text is refused even with length 0, so sending an empty text takes a non-null
    // pointer.
    if (!text || !TextLengthFits(length)) return RESULT_INVALID;
    const CommandInfo& info = command_info::IbtnSetWithdraw;
    CommandFrame frame(info);
    frame.Param(kWithdrawLengthParam) = static_cast<std::uint8_t>(length);
    frame.SetParams(kWithdrawTextParam, TextField(text, length));
    return SendFrame(handle, info, frame);
}

Result CMD_IBTN_SET_AFFIX(const DeviceHandle& handle, const std::uint8_t* prefix,
                          std::uint32_t prefixLength, const std::uint8_t* suffix,
                          std::uint32_t suffixLength) {
    if (!handle) return RESULT_INVALID;
    if (!prefix || !suffix || !TextLengthFits(prefixLength) || !TextLengthFits(suffixLength)) {
        return RESULT_INVALID;
    }
    const CommandInfo& info = command_info::IbtnSetAffix;
    CommandFrame frame(info);
    frame.Param(kAffixPrefixLengthParam) = static_cast<std::uint8_t>(prefixLength);
    frame.SetParams(kAffixPrefixTextParam, TextField(prefix, prefixLength));
    frame.Param(kAffixSuffixLengthParam) = static_cast<std::uint8_t>(suffixLength);
    frame.SetParams(kAffixSuffixTextParam, TextField(suffix, suffixLength));
    return SendFrame(handle, info, frame);
}

Result CMD_IBTN_APPLY_ALL(const DeviceHandle& handle, const IButtonParamBlock& block) {
    if (!handle) return RESULT_INVALID;
    // A length byte can hold up to 255 while its text array has 15 bytes, so a block decoded from
    // a reply can still be refused here.
    if (!TextLengthFits(block.withdrawLength) || !TextLengthFits(block.prefixLength) ||
        !TextLengthFits(block.suffixLength)) {
        return RESULT_INVALID;
    }
    IButtonParamBlock sent = block;
    sent.reserved = 0;  // whatever the reader returned there on read-back
    // Rebuilding the texts on the copy wipes bytes left behind their length: withdrawLength 3 with
    // ABCDE in the array goes out as ABC and twelve zeros. The caller's block stays unchanged.
    sent.withdrawText = TextField(block.withdrawText.data(), block.withdrawLength);
    sent.prefixText = TextField(block.prefixText.data(), block.prefixLength);
    sent.suffixText = TextField(block.suffixText.data(), block.suffixLength);

    const CommandInfo& info = command_info::IbtnApplyAll;
    CommandFrame frame(info);
    frame.SetParams(0, sent.ToBytes());
    return SendFrame(handle, info, frame);
}

Result CMD_IBTN_READ_PARAMS(const DeviceHandle& handle, std::uint8_t* ibtnModeByte,
                            std::uint8_t* ibtnEnableByte, std::uint8_t* endChar,
                            std::uint8_t* reserved, std::uint8_t* filterStart,
                            std::uint8_t* filterEnd, std::uint8_t* withdrawLength,
                            IButtonTextBuffer* withdrawText, std::uint8_t* prefixLength,
                            std::uint8_t* suffixLength, IButtonTextBuffer* prefixText,
                            IButtonTextBuffer* suffixText, int* blockLength) {
    if (!handle) return RESULT_INVALID;
    if (!ibtnModeByte || !ibtnEnableByte || !endChar || !reserved || !filterStart || !filterEnd ||
        !withdrawLength || !withdrawText || !prefixLength || !suffixLength || !prefixText ||
        !suffixText) {
        return RESULT_INVALID;
    }
    const CommandInfo& info = command_info::IbtnReadParams;
    ReplyFrame reply;
    const Result result = RunCommand(handle, CommandFrame(info), info, reply);
    if (result != RESULT_OK) return result;

    std::array<std::uint8_t, kPayloadWorkAreaSize> work{};
    const auto payload = reply.Payload();
    // The count is capped at the work area, not at kSize, so it can differ from 54 in both
    // directions; a 20-byte payload reports 20 and leaves prefix and suffix 0.
    const std::size_t copied = std::min(payload.size(), work.size());
    std::copy_n(payload.begin(), copied, work.begin());
    const IButtonParamBlock block = IButtonParamBlock::FromBytes(work);
    // The fill above hides a short answer; a caller that must not take zeros for settings asks.
    if (blockLength) *blockLength = static_cast<int>(copied);

    *ibtnModeByte = block.ibtnModeByte;
    *ibtnEnableByte = block.ibtnEnableByte;
    *endChar = block.endChar;
    *reserved = block.reserved;
    *filterStart = block.filterStart;
    *filterEnd = block.filterEnd;
    *withdrawLength = block.withdrawLength;
    std::copy(block.withdrawText.begin(), block.withdrawText.end(), withdrawText->begin());
    *prefixLength = block.prefixLength;
    *suffixLength = block.suffixLength;
    std::copy(block.prefixText.begin(), block.prefixText.end(), prefixText->begin());
    std::copy(block.suffixText.begin(), block.suffixText.end(), suffixText->begin());
    return RESULT_OK;
}

}  // namespace tarsel
