#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/result.h"
#include "platform/hid_host.h"

// The iButton side of the reader: how a touched iButton's number is sent, which parts go with
// it, its filter, the withdraw text, prefix and suffix, all at once, and read-back.
namespace tarsel {

// --- ibtnModeByte ------------------------------------------------------------------------------
inline constexpr std::uint8_t IBTN_MODE_HID_CUSTOM = 0x01;  // bit 0: 0 keyboard, 1 HID custom
inline constexpr std::uint8_t IBTN_MODE_DECIMAL =
    0x02;  // bit 1: 0 hexadecimal, 1 ten-digit decimal

// --- ibtnEnableByte ----------------------------------------------------------------------------
inline constexpr std::uint8_t IBTN_ENABLE_BEEP = 0x01;
inline constexpr std::uint8_t IBTN_ENABLE_FAMILY_CODE = 0x02;
inline constexpr std::uint8_t IBTN_ENABLE_CRC = 0x04;

// Withdraw, prefix and suffix texts: at most this many bytes, sent in a field of this size with
// zeros after the text and no terminator.
inline constexpr std::size_t kIButtonTextMax = 15;
// Read-back texts go into caller buffers one byte longer, so they stay zero-terminated.
inline constexpr std::size_t kIButtonTextBufferSize = kIButtonTextMax + 1;
using IButtonTextBuffer = std::array<std::uint8_t, kIButtonTextBufferSize>;

// The iButton settings block: the parameters of CMD_IBTN_APPLY_ALL and the payload of
// CMD_IBTN_READ_PARAMS.
struct IButtonParamBlock {
    static constexpr std::size_t kSize = 54;
    // Byte offsets inside the block.
    static constexpr std::size_t kModeOffset = 0;
    static constexpr std::size_t kEnableOffset = 1;
    static constexpr std::size_t kEndCharOffset = 2;
    static constexpr std::size_t kReservedOffset = 3;  // sent as 0; ignored when read back
    static constexpr std::size_t kFilterStartOffset = 4;
    static constexpr std::size_t kFilterEndOffset = 5;
    static constexpr std::size_t kWithdrawLengthOffset = 6;
    static constexpr std::size_t kWithdrawTextOffset = 7;
    static constexpr std::size_t kPrefixLengthOffset = 22;
    static constexpr std::size_t kSuffixLengthOffset = 23;
    static constexpr std::size_t kPrefixTextOffset = 24;
    static constexpr std::size_t kSuffixTextOffset = 39;

    std::uint8_t ibtnModeByte = 0;
    std::uint8_t ibtnEnableByte = 0;
    std::uint8_t endChar = 0;
    std::uint8_t reserved = 0;
    std::uint8_t filterStart = 0;
    std::uint8_t filterEnd = 0;
    std::uint8_t withdrawLength = 0;
    std::array<std::uint8_t, kIButtonTextMax> withdrawText{};
    std::uint8_t prefixLength = 0;
    std::uint8_t suffixLength = 0;
    std::array<std::uint8_t, kIButtonTextMax> prefixText{};
    std::array<std::uint8_t, kIButtonTextMax> suffixText{};

    // Fields beyond the end of bytes read 0, as in the zero-filled work area of a short reply.
    static IButtonParamBlock FromBytes(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kSize> ToBytes() const;

    friend bool operator==(const IButtonParamBlock&, const IButtonParamBlock&) = default;
};

// Every command below returns RESULT_INVALID without sending anything when no reader is open or
// an argument is out of range, passes on the exchange's own failure, and gives RESULT_FAILED when
// the reader does not accept ("Y") the command. The single-byte settings go out unchanged.

Result CMD_IBTN_SET_MODE(const DeviceHandle& handle, std::uint8_t ibtnModeByte);
Result CMD_IBTN_SET_END_CHAR(const DeviceHandle& handle, std::uint8_t endChar);
Result CMD_IBTN_SET_ENABLE(const DeviceHandle& handle, std::uint8_t ibtnEnableByte);
Result CMD_IBTN_SET_FILTER(const DeviceHandle& handle, std::uint8_t filterStart,
                           std::uint8_t filterEnd);
Result CMD_IBTN_RESTORE_DEFAULTS(const DeviceHandle& handle);

// text must be given and hold length bytes; length above kIButtonTextMax is refused.
Result CMD_IBTN_SET_WITHDRAW(const DeviceHandle& handle, const std::uint8_t* text,
                             std::uint32_t length);

// Both texts must be given (an empty one with length 0); lengths above kIButtonTextMax are refused.
Result CMD_IBTN_SET_AFFIX(const DeviceHandle& handle, const std::uint8_t* prefix,
                          std::uint32_t prefixLength, const std::uint8_t* suffix,
                          std::uint32_t suffixLength);

// Sends the whole block; its reserved byte always goes out as 0, and each text field's bytes
// after its length as 0. A length above kIButtonTextMax is refused.
Result CMD_IBTN_APPLY_ALL(const DeviceHandle& handle, const IButtonParamBlock& block);

// Reads the block back. Every output must be given; each text gets the 15 bytes of its field,
// the caller's 16th byte stays as it was (zero), so it reads as a zero-terminated string. A short
// payload leaves the missing fields 0; blockLength, when given, receives how many payload bytes
// the reply really carried (compare with IButtonParamBlock::kSize). Outputs are written only on
// RESULT_OK.
Result CMD_IBTN_READ_PARAMS(const DeviceHandle& handle, std::uint8_t* ibtnModeByte,
                            std::uint8_t* ibtnEnableByte, std::uint8_t* endChar,
                            std::uint8_t* reserved, std::uint8_t* filterStart,
                            std::uint8_t* filterEnd, std::uint8_t* withdrawLength,
                            IButtonTextBuffer* withdrawText, std::uint8_t* prefixLength,
                            std::uint8_t* suffixLength, IButtonTextBuffer* prefixText,
                            IButtonTextBuffer* suffixText, int* blockLength = nullptr);

}  // namespace tarsel
