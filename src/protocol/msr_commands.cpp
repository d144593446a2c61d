/*
 * Turns card-reader settings such as track sentinels, beep, filter and decoding into command
 * frames, and starts a card read. The individual setters reduce their arguments to a few bytes and
 * pass them to SendSetting, which checks the handle, builds the frame and runs the exchange.
 * MsrParamBlock holds the settings as one block for writing all at once, and its FromBytes can
 * decode the raw bytes that the read-back command copies out. The card read stands apart: it
 * writes its reports directly instead of going through RunCommand. Nothing is kept between calls.
 */
#include "protocol/msr_commands.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>

#include "link/report_io.h"
#include "protocol/command.h"
#include "protocol/command_codes.h"
#include "protocol/frames.h"

namespace tarsel {
namespace {

// Sends a command whose parameters are the given bytes in order and whose reply carries nothing
// the host uses.
Result SendSetting(const DeviceHandle& handle, const CommandInfo& info,
                   std::initializer_list<std::uint8_t> params) {
    if (!handle) return RESULT_INVALID;
    CommandFrame frame(info);
    // Parameters land in list order from the byte after the command code. SetParams drops what
    // goes past the frame's end, so the command's frameSize has to be at least 3 plus the number
    // of parameters.
    frame.SetParams(0, std::span<const std::uint8_t>(params.begin(), params.size()));
    ReplyFrame reply;
    return RunCommand(handle, frame, info, reply);
}

std::uint8_t FilterByte(std::uint8_t filterMode, bool limitOn, std::uint8_t limitValue) {
    // FILTER_ENABLED is merged into the limit byte itself, and only in character-range mode. In
    // another mode limitOn has no effect; in range mode with limitOn false the value still goes
    // out, just without the flag added.
    if (filterMode == FILTER_CHARACTER_RANGE && limitOn) {
        return static_cast<std::uint8_t>(limitValue | FILTER_ENABLED);
    }
    return limitValue;
}

std::uint8_t HighByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}
std::uint8_t LowByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

MsrParamBlock MsrParamBlock::FromBytes(std::span<const std::uint8_t> bytes) {
    // Offsets past the end read 0, so a truncated block decodes without overrunning the span; the
    // result alone doesn't show whether a 0 was received or filled in.
    const auto at = [&](std::size_t offset) -> std::uint8_t {
        return offset < bytes.size() ? bytes[offset] : 0;
    };
    MsrParamBlock block;
    block.interfaceByte = at(kInterfaceByteOffset);
    block.t1StartSentinel = at(kT1StartSentinelOffset);
    block.t1EndSentinel = at(kT1EndSentinelOffset);
    block.t2StartSentinel = at(kT2StartSentinelOffset);
    block.t2EndSentinel = at(kT2EndSentinelOffset);
    block.t3StartSentinel = at(kT3StartSentinelOffset);
    block.t3EndSentinel = at(kT3EndSentinelOffset);
    block.trackMask = at(kTrackMaskOffset);
    block.endChar = at(kEndCharOffset);
    block.beepFlags = at(kBeepFlagsOffset);
    block.speedIndex = at(kSpeedIndexOffset);
    block.decodeMask = at(kDecodeMaskOffset);
    block.filterMode = at(kFilterModeOffset);
    for (std::size_t i = 0; i < kFilterByteCount; ++i)
        block.filterBytes[i] = at(kFilterBytesOffset + i);
    // High byte first: 0x12 followed by 0x34 gives 0x1234. The shift is done in int, so the high
    // byte isn't lost.
    block.deviceId = static_cast<std::uint16_t>(at(kDeviceIdOffset) << 8 | at(kDeviceIdOffset + 1));
    block.beepFrequency = at(kBeepFrequencyOffset);
    return block;
}

std::array<std::uint8_t, MsrParamBlock::kSize> MsrParamBlock::ToBytes() const {
    // Each field goes to the offset FromBytes reads it from, so the two must change together.
    std::array<std::uint8_t, kSize> bytes{};
    bytes[kInterfaceByteOffset] = interfaceByte;
    bytes[kT1StartSentinelOffset] = t1StartSentinel;
    bytes[kT1EndSentinelOffset] = t1EndSentinel;
    bytes[kT2StartSentinelOffset] = t2StartSentinel;
    bytes[kT2EndSentinelOffset] = t2EndSentinel;
    bytes[kT3StartSentinelOffset] = t3StartSentinel;
    bytes[kT3EndSentinelOffset] = t3EndSentinel;
    bytes[kTrackMaskOffset] = trackMask;
    bytes[kEndCharOffset] = endChar;
    bytes[kBeepFlagsOffset] = beepFlags;
    bytes[kSpeedIndexOffset] = speedIndex;
    bytes[kDecodeMaskOffset] = decodeMask;
    bytes[kFilterModeOffset] = filterMode;
    std::copy(filterBytes.begin(), filterBytes.end(), bytes.begin() + kFilterBytesOffset);
    bytes[kDeviceIdOffset] = HighByte(deviceId);
    bytes[kDeviceIdOffset + 1] = LowByte(deviceId);
    bytes[kBeepFrequencyOffset] = beepFrequency;
    return bytes;
}

Result CMD_SET_INTERFACE(const DeviceHandle& handle, std::int32_t interfaceMode,
                         std::int32_t binaryFormat, std::uint32_t commandReadMode) {
    if (!handle) return RESULT_INVALID;
    // Refused rather than clamped, because a larger value shifted below would reach beyond the
    // command-read bit.
    if (commandReadMode > 1) return RESULT_INVALID;
    // Modes 1 to 3 are used as they are; any other number, such as 0, 4 or -1, becomes
    // INTERFACE_HID_KEYBOARD without an error.
    std::uint8_t interfaceByte = (interfaceMode >= 1 && interfaceMode <= 3)
                                     ? static_cast<std::uint8_t>(interfaceMode)
                                     : INTERFACE_HID_KEYBOARD;
    if (binaryFormat == 1) interfaceByte |= INTERFACE_BINARY;
    interfaceByte |= static_cast<std::uint8_t>(commandReadMode << INTERFACE_COMMAND_READ_SHIFT);
    return SendSetting(handle, command_info::SetInterface, {interfaceByte});
}

Result CMD_SET_TRACK_OUTPUT(const DeviceHandle& handle, std::uint8_t t1StartSentinel,
                            std::uint8_t t1EndSentinel, std::uint8_t t2StartSentinel,
                            std::uint8_t t2EndSentinel, std::uint8_t t3StartSentinel,
                            std::uint8_t t3EndSentinel, bool outTrack1, bool outTrack2,
                            bool outTrack3, std::uint8_t endChar) {
    // The three flags share one byte, which goes out after the six sentinels and before endChar,
    // eight parameter bytes in all.
    std::uint8_t trackMask = 0;
    if (outTrack1) trackMask |= TRACK_OUT_1;
    if (outTrack2) trackMask |= TRACK_OUT_2;
    if (outTrack3) trackMask |= TRACK_OUT_3;
    return SendSetting(handle, command_info::SetTrackOutput,
                       {t1StartSentinel, t1EndSentinel, t2StartSentinel, t2EndSentinel,
                        t3StartSentinel, t3EndSentinel, trackMask, endChar});
}

Result CMD_SET_BEEP(const DeviceHandle& handle, bool beepOnGood, bool beepOnBad,
                    std::uint8_t beepFrequency) {
    if (!handle) return RESULT_INVALID;
    // Applies even with both beep flags off, so a caller that silences the reader must still pass
    // a frequency in range.
    if (beepFrequency < BEEP_FREQUENCY_MIN) return RESULT_INVALID;
    std::uint8_t beepFlags = 0;
    if (beepOnGood) beepFlags |= BEEP_ON_GOOD;
    if (beepOnBad) beepFlags |= BEEP_ON_BAD;
    return SendSetting(handle, command_info::SetBeep, {beepFlags, beepFrequency});
}

Result CMD_SET_SPEED(const DeviceHandle& handle, std::uint8_t speedIndex) {
    return SendSetting(handle, command_info::SetSpeed, {speedIndex});
}

Result CMD_SET_FILTER(const DeviceHandle& handle, std::uint8_t filterMode, bool t1StartOn,
                      std::uint8_t t1Start, bool t1EndOn, std::uint8_t t1End, bool t2StartOn,
                      std::uint8_t t2Start, bool t2EndOn, std::uint8_t t2End, bool t3StartOn,
                      std::uint8_t t3Start, bool t3EndOn, std::uint8_t t3End) {
    // Seven bytes: the mode, then start and end limits for tracks 1, 2 and 3. The mode also
    // decides whether FilterByte honors the on flags.
    return SendSetting(
        handle, command_info::SetFilter,
        {filterMode, FilterByte(filterMode, t1StartOn, t1Start),
         FilterByte(filterMode, t1EndOn, t1End), FilterByte(filterMode, t2StartOn, t2Start),
         FilterByte(filterMode, t2EndOn, t2End), FilterByte(filterMode, t3StartOn, t3Start),
         FilterByte(filterMode, t3EndOn, t3End)});
}

Result CMD_SET_DECODE(const DeviceHandle& handle, bool iso, bool aamva, bool cadmv, bool raw,
                      bool jis2) {
    // The choices are independent flags, so several can be on together, and with none chosen the
    // byte is 0.
    std::uint8_t decodeMask = 0;
    if (iso) decodeMask |= DECODE_ISO;
    if (aamva) decodeMask |= DECODE_AAMVA;
    if (cadmv) decodeMask |= DECODE_CADMV;
    if (raw) decodeMask |= DECODE_RAW;
    if (jis2) decodeMask |= DECODE_JIS2;
    return SendSetting(handle, command_info::SetDecode, {decodeMask});
}

Result CMD_SET_DEVICE_ID(const DeviceHandle& handle, std::int32_t deviceId) {
    // Keeps the low 16 bits: 0x12345 is sent as 23 45 and -1 as FF FF.
    const auto id = static_cast<std::uint16_t>(deviceId & 0xFFFF);
    return SendSetting(handle, command_info::SetDeviceId, {HighByte(id), LowByte(id)});
}

// These three carry a single parameter byte of 0.
Result CMD_CANCEL_READ(const DeviceHandle& handle) {
    return SendSetting(handle, command_info::CancelRead, {0});
}

Result CMD_CLEAR_CACHE(const DeviceHandle& handle) {
    return SendSetting(handle, command_info::ClearCache, {0});
}

Result CMD_RESTORE_DEFAULTS(const DeviceHandle& handle) {
    return SendSetting(handle, command_info::RestoreDefaults, {0});
}

Result CMD_APPLY_ALL(const DeviceHandle& handle, const MsrParamBlock& block) {
    if (!handle) return RESULT_INVALID;
    const CommandInfo& info = command_info::ApplyAll;
    CommandFrame frame(info);
    // Unlike every other command, the reader takes this one as a fixed 25-byte frame whose
    // length field holds the block's size (0x16), not the 23 bytes that follow it. Readers in
    // the field expect exactly these bytes, so the field is not "corrected" to 0x17.
    frame.OverrideLengthField(static_cast<std::uint16_t>(MsrParamBlock::kSize));
    // The 22 block bytes fill offsets 3 to 24 of the 25-byte frame, right up to its end, and leave
    // the overridden length field alone.
    frame.SetParams(0, block.ToBytes());
    ReplyFrame reply;
    return RunCommand(handle, frame, info, reply);
}

Result CMD_READ_PARAMS(const DeviceHandle& handle, std::span<std::uint8_t> block,
                       int* blockLength) {
    if (!handle) return RESULT_INVALID;
    if (block.data() == nullptr || !blockLength) return RESULT_INVALID;
    const CommandInfo& info = command_info::ReadParams;
    ReplyFrame reply;
    const Result result = RunCommand(handle, CommandFrame(info), info, reply);
    if (result != RESULT_OK) return result;
    const auto payload = reply.Payload();
    // A small buffer truncates the block, and a short reply leaves the rest of the buffer as it
    // was; blockLength tells the caller how many bytes are new.
    const std::size_t copied = std::min(payload.size(), block.size());
    std::copy_n(payload.begin(), copied, block.begin());
    *blockLength = static_cast<int>(copied);
    return RESULT_OK;
}

Result CMD_READ_CARD(const DeviceHandle& handle) {
    if (!handle) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    // The report length has to be known before the frame can be cut. Whatever code the check fails
    // with, the caller sees RESULT_FAILED.
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;
    const CommandInfo& info = command_info::ReadCard;
    // With an output report length the reader does not use, no report goes out at all.
    const auto reports = link::CutIntoReports(CommandFrame(info).Bytes(), caps.outputReportLength);
    // The result covers the writing alone, so success does not mean that a card was read.
    return link::WriteReports(port, reports, caps.outputReportLength,
                              std::chrono::milliseconds{info.timeoutMs});
}

}  // namespace tarsel
