#pragma once

#include <cstddef>
#include <cstdint>

// The reader's command codes, with the frame size, time-out and reply buffer of each command.
namespace tarsel::code {

inline constexpr std::uint8_t CMD_GET_VERSION = 0x30;
inline constexpr std::uint8_t CMD_SET_INTERFACE = 0x31;
inline constexpr std::uint8_t CMD_SET_TRACK_OUTPUT = 0x32;
inline constexpr std::uint8_t CMD_SET_BEEP = 0x34;
inline constexpr std::uint8_t CMD_SET_SPEED = 0x36;
inline constexpr std::uint8_t CMD_SET_FILTER = 0x37;
inline constexpr std::uint8_t CMD_SET_DECODE = 0x38;
inline constexpr std::uint8_t CMD_SET_DEVICE_ID = 0x39;
inline constexpr std::uint8_t CMD_CANCEL_READ = 0x3A;
inline constexpr std::uint8_t CMD_APPLY_ALL = 0x3D;
inline constexpr std::uint8_t CMD_CLEAR_CACHE = 0x3E;
inline constexpr std::uint8_t CMD_RESTORE_DEFAULTS = 0x3F;
inline constexpr std::uint8_t CMD_READ_PARAMS = 0x40;
inline constexpr std::uint8_t CMD_READ_CARD = 0x41;
inline constexpr std::uint8_t CMD_GET_DEVICE_ID = 0x44;
inline constexpr std::uint8_t CMD_GET_READER_INFO = 0x50;
inline constexpr std::uint8_t CMD_IBTN_SET_MODE = 0x51;
inline constexpr std::uint8_t CMD_IBTN_SET_AFFIX = 0x52;
inline constexpr std::uint8_t CMD_IBTN_SET_END_CHAR = 0x53;
inline constexpr std::uint8_t CMD_IBTN_SET_ENABLE = 0x54;
inline constexpr std::uint8_t CMD_IBTN_SET_FILTER = 0x57;
inline constexpr std::uint8_t CMD_IBTN_SET_WITHDRAW = 0x58;
inline constexpr std::uint8_t CMD_IBTN_APPLY_ALL = 0x5D;
inline constexpr std::uint8_t CMD_IBTN_RESTORE_DEFAULTS = 0x5F;
inline constexpr std::uint8_t CMD_IBTN_READ_PARAMS = 0x60;

// Frame code of the unsolicited frames: a swipe carries the code of the read-card command, an
// iButton number its lower-case letter.
inline constexpr std::uint8_t FRAME_SWIPE = 0x41;    // "A"
inline constexpr std::uint8_t FRAME_IBUTTON = 0x61;  // "a"

}  // namespace tarsel::code

namespace tarsel {

// How one command is exchanged: the full frame size, the wait per report and the size of the
// zero-filled buffer its reply is received into.
struct CommandInfo {
    std::uint8_t code;
    std::size_t frameSize;
    std::uint32_t timeoutMs;
    std::size_t replyBufferSize;
};

namespace command_info {
inline constexpr std::uint32_t kShortTimeoutMs = 3000;
inline constexpr std::uint32_t kLongTimeoutMs = 5000;
inline constexpr std::size_t kMsrReplyBuffer = 30;
inline constexpr std::size_t kIButtonReplyBuffer = 50;
inline constexpr std::size_t kIButtonParamsReplyBuffer = 150;

// The two text commands receive into a buffer sized from the caller's text buffer instead.
inline constexpr CommandInfo GetVersion{code::CMD_GET_VERSION, 3, kLongTimeoutMs, 0};
inline constexpr CommandInfo SetInterface{code::CMD_SET_INTERFACE, 4, kShortTimeoutMs,
                                          kMsrReplyBuffer};
inline constexpr CommandInfo SetTrackOutput{code::CMD_SET_TRACK_OUTPUT, 11, kShortTimeoutMs,
                                            kMsrReplyBuffer};
inline constexpr CommandInfo SetBeep{code::CMD_SET_BEEP, 5, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo SetSpeed{code::CMD_SET_SPEED, 4, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo SetFilter{code::CMD_SET_FILTER, 10, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo SetDecode{code::CMD_SET_DECODE, 4, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo SetDeviceId{code::CMD_SET_DEVICE_ID, 5, kShortTimeoutMs,
                                         kMsrReplyBuffer};
inline constexpr CommandInfo CancelRead{code::CMD_CANCEL_READ, 4, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo ApplyAll{code::CMD_APPLY_ALL, 25, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo ClearCache{code::CMD_CLEAR_CACHE, 4, kShortTimeoutMs, kMsrReplyBuffer};
inline constexpr CommandInfo RestoreDefaults{code::CMD_RESTORE_DEFAULTS, 4, kShortTimeoutMs,
                                             kMsrReplyBuffer};
inline constexpr CommandInfo ReadParams{code::CMD_READ_PARAMS, 3, kShortTimeoutMs, kMsrReplyBuffer};
// Read-card awaits only its writes and receives no reply.
inline constexpr CommandInfo ReadCard{code::CMD_READ_CARD, 3, kShortTimeoutMs, 0};
// The device-ID wait is the caller's.
inline constexpr CommandInfo GetDeviceId{code::CMD_GET_DEVICE_ID, 3, 0, kIButtonReplyBuffer};
inline constexpr CommandInfo GetReaderInfo{code::CMD_GET_READER_INFO, 3, kLongTimeoutMs, 0};
inline constexpr CommandInfo IbtnSetMode{code::CMD_IBTN_SET_MODE, 4, kLongTimeoutMs,
                                         kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnSetAffix{code::CMD_IBTN_SET_AFFIX, 35, kShortTimeoutMs,
                                          kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnSetEndChar{code::CMD_IBTN_SET_END_CHAR, 4, kLongTimeoutMs,
                                            kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnSetEnable{code::CMD_IBTN_SET_ENABLE, 4, kLongTimeoutMs,
                                           kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnSetFilter{code::CMD_IBTN_SET_FILTER, 5, kLongTimeoutMs,
                                           kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnSetWithdraw{code::CMD_IBTN_SET_WITHDRAW, 19, kLongTimeoutMs,
                                             kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnApplyAll{code::CMD_IBTN_APPLY_ALL, 57, kShortTimeoutMs,
                                          kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnRestoreDefaults{code::CMD_IBTN_RESTORE_DEFAULTS, 3, kLongTimeoutMs,
                                                 kIButtonReplyBuffer};
inline constexpr CommandInfo IbtnReadParams{code::CMD_IBTN_READ_PARAMS, 3, kShortTimeoutMs,
                                            kIButtonParamsReplyBuffer};
}  // namespace command_info

}  // namespace tarsel
