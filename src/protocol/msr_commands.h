#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/result.h"
#include "platform/hid_host.h"

// The magnetic-stripe side of the reader: its settings, one command per settings group, the
// whole block at once, read-back, and the command-mode read.
namespace tarsel {

// --- interfaceByte ---------------------------------------------------------------------------
inline constexpr std::uint8_t INTERFACE_MODE_MASK = 0x03;  // bits 0-1: interfaceMode
inline constexpr std::uint8_t INTERFACE_HID_KEYBOARD = 0x00;
inline constexpr std::uint8_t INTERFACE_HID_CUSTOM = 0x01;
inline constexpr std::uint8_t INTERFACE_BINARY = 0x08;        // binaryFormat: binary, not ASCII
inline constexpr std::uint8_t INTERFACE_COMMAND_READ = 0x10;  // commandReadMode: read on command
inline constexpr int INTERFACE_COMMAND_READ_SHIFT = 4;

// --- trackMask -------------------------------------------------------------------------------
inline constexpr std::uint8_t TRACK_OUT_1 = 0x01;
inline constexpr std::uint8_t TRACK_OUT_2 = 0x02;
inline constexpr std::uint8_t TRACK_OUT_3 = 0x04;

// --- endChar (shared with the iButton side) ----------------------------------------------------
// HID keyboard usage codes of Keypad Enter and Tab, as the reader expects them.
inline constexpr std::uint8_t END_CHAR_NONE = 0x00;
inline constexpr std::uint8_t END_CHAR_ENTER = 0x58;
inline constexpr std::uint8_t END_CHAR_TAB = 0x2B;

// --- beepFlags and beepFrequency ---------------------------------------------------------------
inline constexpr std::uint8_t BEEP_ON_GOOD = 0x01;  // once after a good read
inline constexpr std::uint8_t BEEP_ON_BAD = 0x02;   // three times after a failed read
inline constexpr std::uint8_t BEEP_FREQUENCY_MIN = 100;

// --- decodeMask (also bits 0-4 of a swipe's decodeFlags) ---------------------------------------
inline constexpr std::uint8_t DECODE_ISO = 0x01;
inline constexpr std::uint8_t DECODE_AAMVA = 0x02;
inline constexpr std::uint8_t DECODE_CADMV = 0x04;
inline constexpr std::uint8_t DECODE_RAW = 0x08;
inline constexpr std::uint8_t DECODE_JIS2 = 0x10;

// --- filterMode and filterBytes ----------------------------------------------------------------
inline constexpr std::uint8_t FILTER_NONE = 0;
inline constexpr std::uint8_t FILTER_CARD_NUMBER = 1;
inline constexpr std::uint8_t FILTER_CHARACTER_RANGE = 2;  // bytes: character | FILTER_ENABLED
inline constexpr std::uint8_t FILTER_POSITION_RANGE = 3;   // bytes: position, 0 = not set
inline constexpr std::uint8_t FILTER_ENABLED = 0x80;
inline constexpr std::size_t kFilterByteCount = 6;  // t1 start, t1 end, t2 start, t2 end, t3 …

// The MSR settings block: the parameters of CMD_APPLY_ALL and the payload of CMD_READ_PARAMS,
// the same layout both ways.
struct MsrParamBlock {
    static constexpr std::size_t kSize = 22;
    // Byte offsets inside the block.
    static constexpr std::size_t kInterfaceByteOffset = 0;
    static constexpr std::size_t kT1StartSentinelOffset = 1;
    static constexpr std::size_t kT1EndSentinelOffset = 2;
    static constexpr std::size_t kT2StartSentinelOffset = 3;
    static constexpr std::size_t kT2EndSentinelOffset = 4;
    static constexpr std::size_t kT3StartSentinelOffset = 5;
    static constexpr std::size_t kT3EndSentinelOffset = 6;
    static constexpr std::size_t kTrackMaskOffset = 7;
    static constexpr std::size_t kEndCharOffset = 8;
    static constexpr std::size_t kBeepFlagsOffset = 9;
    static constexpr std::size_t kSpeedIndexOffset = 10;
    static constexpr std::size_t kDecodeMaskOffset = 11;
    static constexpr std::size_t kFilterModeOffset = 12;
    static constexpr std::size_t kFilterBytesOffset = 13;  // 6 bytes
    static constexpr std::size_t kDeviceIdOffset = 19;     // 2 bytes, high byte first
    static constexpr std::size_t kBeepFrequencyOffset = 21;

    std::uint8_t interfaceByte = 0;
    std::uint8_t t1StartSentinel = 0;
    std::uint8_t t1EndSentinel = 0;
    std::uint8_t t2StartSentinel = 0;
    std::uint8_t t2EndSentinel = 0;
    std::uint8_t t3StartSentinel = 0;
    std::uint8_t t3EndSentinel = 0;
    std::uint8_t trackMask = 0;
    std::uint8_t endChar = 0;
    std::uint8_t beepFlags = 0;
    std::uint8_t speedIndex = 0;
    std::uint8_t decodeMask = 0;
    std::uint8_t filterMode = 0;
    std::array<std::uint8_t, kFilterByteCount> filterBytes{};
    std::uint16_t deviceId = 0;
    std::uint8_t beepFrequency = 0;

    // Fields beyond the end of bytes read 0, as in the zero-filled buffer of a short reply.
    static MsrParamBlock FromBytes(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kSize> ToBytes() const;

    friend bool operator==(const MsrParamBlock&, const MsrParamBlock&) = default;
};

// Every command below returns RESULT_INVALID without sending anything when no reader is open or
// an argument is out of range, passes on the exchange's own failure, and gives RESULT_FAILED when
// the reader does not accept ("Y") the command.

// interfaceMode 1, 2 or 3 is sent as is, anything else as 0 (HID keyboard); binaryFormat 1 sets
// binary data. commandReadMode above 1 is refused.
Result CMD_SET_INTERFACE(const DeviceHandle& handle, std::int32_t interfaceMode,
                         std::int32_t binaryFormat, std::uint32_t commandReadMode);

Result CMD_SET_TRACK_OUTPUT(const DeviceHandle& handle, std::uint8_t t1StartSentinel,
                            std::uint8_t t1EndSentinel, std::uint8_t t2StartSentinel,
                            std::uint8_t t2EndSentinel, std::uint8_t t3StartSentinel,
                            std::uint8_t t3EndSentinel, bool outTrack1, bool outTrack2,
                            bool outTrack3, std::uint8_t endChar);

// beepFrequency below BEEP_FREQUENCY_MIN is refused.
Result CMD_SET_BEEP(const DeviceHandle& handle, bool beepOnGood, bool beepOnBad,
                    std::uint8_t beepFrequency);

Result CMD_SET_SPEED(const DeviceHandle& handle, std::uint8_t speedIndex);

// Six limits in filterBytes order. A limit's "on" flag counts only in FILTER_CHARACTER_RANGE
// mode, where it sets FILTER_ENABLED on that byte; otherwise the values go out unchanged.
Result CMD_SET_FILTER(const DeviceHandle& handle, std::uint8_t filterMode, bool t1StartOn,
                      std::uint8_t t1Start, bool t1EndOn, std::uint8_t t1End, bool t2StartOn,
                      std::uint8_t t2Start, bool t2EndOn, std::uint8_t t2End, bool t3StartOn,
                      std::uint8_t t3Start, bool t3EndOn, std::uint8_t t3End);

// The command accepts an empty mask; refusing one is the settings page's business.
Result CMD_SET_DECODE(const DeviceHandle& handle, bool iso, bool aamva, bool cadmv, bool raw,
                      bool jis2);

// Sends the low 16 bits of deviceId, high byte first.
Result CMD_SET_DEVICE_ID(const DeviceHandle& handle, std::int32_t deviceId);

// Ends a pending command-mode read.
Result CMD_CANCEL_READ(const DeviceHandle& handle);
Result CMD_CLEAR_CACHE(const DeviceHandle& handle);
Result CMD_RESTORE_DEFAULTS(const DeviceHandle& handle);

// Sends the whole settings block as it stands; the values are copied unchecked.
Result CMD_APPLY_ALL(const DeviceHandle& handle, const MsrParamBlock& block);

// The zero-filled buffer callers read the settings block into: room for more than the block.
inline constexpr std::size_t kReadParamsBufferSize = 40;

// Reads the MSR settings block. On success the whole payload is copied to block (cut to its
// size) and the number of bytes copied stored in blockLength. Callers pass a zero-filled 40-byte
// buffer, so a short payload leaves the missing fields 0. Both outputs must be given.
Result CMD_READ_PARAMS(const DeviceHandle& handle, std::span<std::uint8_t> block, int* blockLength);

// Starts a command-mode read: writes the command and returns without reading anything. The swipe
// arrives later as an unsolicited frame (ReadSwipeReport). Nothing is logged.
Result CMD_READ_CARD(const DeviceHandle& handle);

}  // namespace tarsel
