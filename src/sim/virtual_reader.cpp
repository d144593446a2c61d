#include "sim/virtual_reader.h"

#include <algorithm>
#include <cstdio>

namespace tarsel::sim {
namespace {

// What the firmware knows of the wire format, written down on its own side.
constexpr std::uint8_t kGetVersion = 0x30;           // "0"
constexpr std::uint8_t kSetInterface = 0x31;         // "1"
constexpr std::uint8_t kSetTrackOutput = 0x32;       // "2"
constexpr std::uint8_t kSetBeep = 0x34;              // "4"
constexpr std::uint8_t kSetSpeed = 0x36;             // "6"
constexpr std::uint8_t kSetFilter = 0x37;            // "7"
constexpr std::uint8_t kSetDecode = 0x38;            // "8"
constexpr std::uint8_t kSetDeviceId = 0x39;          // "9"
constexpr std::uint8_t kCancelRead = 0x3A;           // ":"
constexpr std::uint8_t kApplyAll = 0x3D;             // "="
constexpr std::uint8_t kClearCache = 0x3E;           // ">"
constexpr std::uint8_t kRestoreDefaults = 0x3F;      // "?"
constexpr std::uint8_t kReadParams = 0x40;           // "@"
constexpr std::uint8_t kReadCard = 0x41;             // "A", also the code of a swipe frame
constexpr std::uint8_t kGetDeviceId = 0x44;          // "D"
constexpr std::uint8_t kGetReaderInfo = 0x50;        // "P"
constexpr std::uint8_t kIbtnSetMode = 0x51;          // "Q"
constexpr std::uint8_t kIbtnSetAffix = 0x52;         // "R"
constexpr std::uint8_t kIbtnSetEndChar = 0x53;       // "S"
constexpr std::uint8_t kIbtnSetEnable = 0x54;        // "T"
constexpr std::uint8_t kIbtnSetFilter = 0x57;        // "W"
constexpr std::uint8_t kIbtnSetWithdraw = 0x58;      // "X"
constexpr std::uint8_t kIbtnApplyAll = 0x5D;         // "]"
constexpr std::uint8_t kIbtnRestoreDefaults = 0x5F;  // "_"
constexpr std::uint8_t kIbtnReadParams = 0x60;       // "`"
constexpr std::uint8_t kIButtonFrame = 0x61;         // "a"

constexpr std::uint8_t kAccepted = 0x59;  // "Y"
constexpr std::uint8_t kRefused = 0x4E;   // "N"

// The MSR apply-all frame is fixed at 25 bytes although its length field says 0x16; the
// firmware must not take its last byte for the start of another frame.
constexpr std::size_t kApplyAllFrameSize = 25;
// No command is anywhere near this long; a length field beyond it is line noise, dropped so that
// it cannot swallow the commands after it.
constexpr std::size_t kLongestAcceptedFrame = 512;

// Parameters start after the length field and the command byte.
constexpr std::size_t kParams = 3;

// Track status letters of a swipe frame.
constexpr std::uint8_t kTrackGood = 'Y';
constexpr std::uint8_t kTrackLengthZero = 'N';
constexpr std::size_t kMaxTrackLength = 255;

// Bits of the settings the firmware acts on.
constexpr std::uint8_t kInterfaceModeBits = 0x03;
constexpr std::uint8_t kInterfaceBinary = 0x08;
constexpr std::uint8_t kInterfaceCommandRead = 0x10;
constexpr std::uint8_t kDecodeBits = 0x1F;
constexpr std::uint8_t kShowBits = 0x80;
constexpr std::uint8_t kIbtnHidCustom = 0x01;
constexpr std::uint8_t kIbtnDecimal = 0x02;
constexpr std::uint8_t kIbtnFamilyOut = 0x02;
constexpr std::uint8_t kIbtnCrcOut = 0x04;
constexpr std::uint8_t kEndCharEnter = 0x58;   // HID usage of Keypad Enter
constexpr std::uint8_t kEndCharTab = 0x2B;     // HID usage of Tab
constexpr std::uint8_t kRemovalNotice = 0x31;  // "1"

constexpr std::uint16_t kFactoryDeviceId = 0x1A2B;

Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The minimum frame size of each command the firmware knows; 0 for an unknown command.
std::size_t FrameSizeOf(std::uint8_t command) {
    switch (command) {
        case kGetVersion:
        case kGetDeviceId:
        case kGetReaderInfo:
        case kCancelRead:
        case kClearCache:
        case kRestoreDefaults:
        case kReadParams:
        case kReadCard:
        case kIbtnRestoreDefaults:
        case kIbtnReadParams:
            return 3;
        case kSetInterface:
        case kSetSpeed:
        case kSetDecode:
        case kIbtnSetMode:
        case kIbtnSetEndChar:
        case kIbtnSetEnable:
            return 4;
        case kSetBeep:
        case kSetDeviceId:
        case kIbtnSetFilter:
            return 5;
        case kSetFilter:
            return 10;
        case kSetTrackOutput:
            return 11;
        case kIbtnSetWithdraw:
            return 19;
        case kApplyAll:
            return kApplyAllFrameSize;
        case kIbtnSetAffix:
            return 35;
        case kIbtnApplyAll:
            return 57;
        default:
            return 0;
    }
}

// What a keyboard-mode reader types for an end character: Enter and Tab as their keys, a
// printable character as itself; anything else has no key the host would see as text.
std::string TypedEndChar(std::uint8_t endChar) {
    if (endChar == kEndCharEnter) return "\r";
    if (endChar == kEndCharTab) return "\t";
    if (endChar >= 0x20 && endChar < 0x7F) return std::string(1, static_cast<char>(endChar));
    return {};
}

std::string FieldText(std::uint8_t length, const IButtonSettings::TextField& field) {
    const std::size_t size = std::min<std::size_t>(length, field.size());
    return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(size));
}

std::string Hex2(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string Dec3(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Factory settings. The reader's own factory values are not published; these are the values the
// host's MSR settings page starts with (keyboard interface, ASCII, automatic read, sentinels
// % ? ; ? + ?, all three tracks, Enter, both beeps at frequency code 100, speed 0, all five
// decode modes, no filter). The device ID has no start value there, so the model has its own.
MsrSettings MsrSettings::Factory() {
    MsrSettings s;
    s.interfaceByte = 0x00;
    s.sentinels = {'%', '?', ';', '?', '+', '?'};
    s.trackMask = 0x07;
    s.endChar = kEndCharEnter;
    s.beepFlags = 0x03;
    s.speedIndex = 0;
    s.decodeMask = 0x1F;
    s.filterMode = 0;
    s.filterBytes = {};
    s.deviceId = kFactoryDeviceId;
    s.beepFrequency = 100;
    return s;
}

Bytes MsrSettings::ToBlock() const {
    Bytes block(kBlockSize, 0);
    block[0] = interfaceByte;
    std::copy(sentinels.begin(), sentinels.end(), block.begin() + 1);
    block[7] = trackMask;
    block[8] = endChar;
    block[9] = beepFlags;
    block[10] = speedIndex;
    block[11] = decodeMask;
    block[12] = filterMode;
    std::copy(filterBytes.begin(), filterBytes.end(), block.begin() + 13);
    block[19] = static_cast<std::uint8_t>(deviceId >> 8);
    block[20] = static_cast<std::uint8_t>(deviceId & 0xFF);
    block[21] = beepFrequency;
    return block;
}

MsrSettings MsrSettings::FromBlock(std::span<const std::uint8_t> block) {
    MsrSettings s;
    if (block.size() < kBlockSize) return s;
    s.interfaceByte = block[0];
    std::copy_n(block.begin() + 1, 6, s.sentinels.begin());
    s.trackMask = block[7];
    s.endChar = block[8];
    s.beepFlags = block[9];
    s.speedIndex = block[10];
    s.decodeMask = block[11];
    s.filterMode = block[12];
    std::copy_n(block.begin() + 13, 6, s.filterBytes.begin());
    s.deviceId = static_cast<std::uint16_t>(block[19] << 8 | block[20]);
    s.beepFrequency = block[21];
    return s;
}

// Factory settings, again from the host's iButton page start values: keyboard interface,
// hexadecimal number, buzzer, family code and CRC on, Enter, filter 00 to FF, no texts.
IButtonSettings IButtonSettings::Factory() {
    IButtonSettings s;
    s.modeByte = 0x00;
    s.enableByte = 0x07;
    s.endChar = kEndCharEnter;
    s.reserved = 0;
    s.filterStart = 0x00;
    s.filterEnd = 0xFF;
    return s;
}

Bytes IButtonSettings::ToBlock() const {
    Bytes block(kBlockSize, 0);
    block[0] = modeByte;
    block[1] = enableByte;
    block[2] = endChar;
    block[3] = reserved;
    block[4] = filterStart;
    block[5] = filterEnd;
    block[6] = withdrawLength;
    std::copy(withdrawText.begin(), withdrawText.end(), block.begin() + 7);
    block[22] = prefixLength;
    block[23] = suffixLength;
    std::copy(prefixText.begin(), prefixText.end(), block.begin() + 24);
    std::copy(suffixText.begin(), suffixText.end(), block.begin() + 39);
    return block;
}

IButtonSettings IButtonSettings::FromBlock(std::span<const std::uint8_t> block) {
    IButtonSettings s;
    if (block.size() < kBlockSize) return s;
    s.modeByte = block[0];
    s.enableByte = block[1];
    s.endChar = block[2];
    s.reserved = block[3];
    s.filterStart = block[4];
    s.filterEnd = block[5];
    s.withdrawLength = block[6];
    std::copy_n(block.begin() + 7, kTextField, s.withdrawText.begin());
    s.prefixLength = block[22];
    s.suffixLength = block[23];
    std::copy_n(block.begin() + 24, kTextField, s.prefixText.begin());
    std::copy_n(block.begin() + 39, kTextField, s.suffixText.begin());
    return s;
}

VirtualReader::VirtualReader()
    : versionText_("TSR-3 MSR+iButton V1.06"),
      readerInfoText_("TSR-3 HID reader V1.06"),
      msr_(MsrSettings::Factory()),
      ibutton_(IButtonSettings::Factory()) {}

void VirtualReader::SetReportLength(int length) {
    std::lock_guard lock(mutex_);
    inputReportLength_ = length;
    outputReportLength_ = length;
}

void VirtualReader::SetOutputReportLength(int length) {
    std::lock_guard lock(mutex_);
    outputReportLength_ = length;
}

void VirtualReader::SetInputReportLength(int length) {
    std::lock_guard lock(mutex_);
    inputReportLength_ = length;
}

void VirtualReader::SetOutputLayoutMatches(bool matches) {
    std::lock_guard lock(mutex_);
    outputLayoutMatches_ = matches;
}

void VirtualReader::SetCapabilitiesReadable(bool readable) {
    std::lock_guard lock(mutex_);
    capabilitiesReadable_ = readable;
}

void VirtualReader::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void VirtualReader::SetReplyDelay(milliseconds delay) {
    std::lock_guard lock(mutex_);
    replyDelay_ = delay;
}

void VirtualReader::SetReplyStatus(std::uint8_t status) {
    std::lock_guard lock(mutex_);
    replyStatus_ = status;
}

void VirtualReader::QueueRawReply(Bytes frameBytes) {
    std::lock_guard lock(mutex_);
    rawReply_ = std::move(frameBytes);
}

void VirtualReader::SetVersionText(std::string text) {
    std::lock_guard lock(mutex_);
    versionText_ = std::move(text);
}

void VirtualReader::SetReaderInfoText(std::string text) {
    std::lock_guard lock(mutex_);
    readerInfoText_ = std::move(text);
}

void VirtualReader::SetDeviceId(std::uint16_t id) {
    std::lock_guard lock(mutex_);
    msr_.deviceId = id;
}

MsrSettings VirtualReader::Msr() const {
    std::lock_guard lock(mutex_);
    return msr_;
}

IButtonSettings VirtualReader::IButton() const {
    std::lock_guard lock(mutex_);
    return ibutton_;
}

void VirtualReader::SetMsr(const MsrSettings& settings) {
    std::lock_guard lock(mutex_);
    msr_ = settings;
}

void VirtualReader::SetIButton(const IButtonSettings& settings) {
    std::lock_guard lock(mutex_);
    ibutton_ = settings;
}

bool VirtualReader::ReadArmed() const {
    std::lock_guard lock(mutex_);
    return readArmed_;
}

int VirtualReader::InputReportLength() const {
    std::lock_guard lock(mutex_);
    return inputReportLength_;
}

int VirtualReader::OutputReportLength() const {
    std::lock_guard lock(mutex_);
    return outputReportLength_;
}

bool VirtualReader::OutputLayoutMatches() const {
    std::lock_guard lock(mutex_);
    return outputLayoutMatches_;
}

bool VirtualReader::CapabilitiesReadable() const {
    std::lock_guard lock(mutex_);
    return capabilitiesReadable_;
}

void VirtualReader::SetPartialFrameTimeout(milliseconds timeout) {
    std::lock_guard lock(mutex_);
    partialFrameTimeout_ = timeout;
}

void VirtualReader::ReceiveOutputReport(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    writtenReports_.emplace_back(report.begin(), report.end());
    // A frame whose next report came too late is given up: this report starts a new one. A
    // mistaken announcement (01 00 is 256 bytes) would otherwise swallow every later command.
    const auto now = std::chrono::steady_clock::now();
    if (!frameInProgress_.empty() && now - lastOutputReportAt_ > partialFrameTimeout_) {
        frameInProgress_.clear();
    }
    lastOutputReportAt_ = now;
    if (report.size() < 2) return;
    // Byte 0 is the report ID; the frame bytes follow it.
    const auto payload = report.subspan(1);
    if (frameInProgress_.empty()) {
        if (payload.size() < 2) return;
        frameExpected_ = static_cast<std::size_t>(payload[0] << 8 | payload[1]) + 2;
        if (payload.size() > 2 && payload[2] == kApplyAll) frameExpected_ = kApplyAllFrameSize;
        if (frameExpected_ > kLongestAcceptedFrame) return;
    }
    frameInProgress_.insert(frameInProgress_.end(), payload.begin(), payload.end());
    if (frameInProgress_.size() < frameExpected_) return;
    // The rest of the last report is its zero fill.
    frameInProgress_.resize(frameExpected_);
    const Bytes frame = std::move(frameInProgress_);
    frameInProgress_.clear();
    receivedFrames_.push_back(frame);
    HandleFrameLocked(frame);
}

void VirtualReader::HandleFrameLocked(const Bytes& frame) {
    if (frame.size() < 3) return;  // a frame without a command byte is ignored
    if (silent_) return;
    if (rawReply_) {
        QueueFrameLocked(*rawReply_, replyDelay_);
        rawReply_.reset();
        return;
    }
    const std::uint8_t command = frame[2];
    // A reader told to refuse answers with that status and leaves its settings alone.
    const bool refusing = replyStatus_ != kAccepted;
    if (!refusing && !ApplyCommandLocked(frame)) {
        const Bytes refusal = {0x00, 0x02, command, kRefused};
        QueueFrameLocked(refusal, replyDelay_);
        return;
    }
    switch (command) {
        case kReadCard:
            return;  // armed (or refused quietly); the swipe is the answer
        case kGetVersion:
            AnswerLocked(command, TextBytes(versionText_));
            return;
        case kGetReaderInfo:
            AnswerLocked(command, TextBytes(readerInfoText_));
            return;
        case kGetDeviceId: {
            const std::uint8_t id[] = {static_cast<std::uint8_t>(msr_.deviceId >> 8),
                                       static_cast<std::uint8_t>(msr_.deviceId & 0xFF)};
            AnswerLocked(command, id);
            return;
        }
        case kReadParams:
            AnswerLocked(command, msr_.ToBlock());
            return;
        case kIbtnReadParams:
            AnswerLocked(command, ibutton_.ToBlock());
            return;
        default:
            if (FrameSizeOf(command) == 0) {
                // A command this model does not know is refused.
                const Bytes refusal = {0x00, 0x02, command, kRefused};
                QueueFrameLocked(refusal, replyDelay_);
                return;
            }
            AnswerLocked(command, {});
            return;
    }
}

bool VirtualReader::ApplyCommandLocked(const Bytes& frame) {
    const std::uint8_t command = frame[2];
    const std::size_t needed = FrameSizeOf(command);
    if (needed == 0) return true;  // unknown: answered as such by the caller
    if (frame.size() < needed) return false;
    const auto p = std::span<const std::uint8_t>(frame).subspan(kParams);

    switch (command) {
        case kSetInterface:
            msr_.interfaceByte = p[0];
            return true;
        case kSetTrackOutput:
            std::copy_n(p.begin(), 6, msr_.sentinels.begin());
            msr_.trackMask = p[6];
            msr_.endChar = p[7];
            return true;
        case kSetBeep:
            msr_.beepFlags = p[0];
            msr_.beepFrequency = p[1];
            return true;
        case kSetSpeed:
            msr_.speedIndex = p[0];
            return true;
        case kSetFilter:
            msr_.filterMode = p[0];
            std::copy_n(p.begin() + 1, 6, msr_.filterBytes.begin());
            return true;
        case kSetDecode:
            msr_.decodeMask = p[0];
            return true;
        case kSetDeviceId:
            msr_.deviceId = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
            return true;
        case kCancelRead:
            readArmed_ = false;
            return true;
        case kApplyAll:
            msr_ = MsrSettings::FromBlock(p.first(MsrSettings::kBlockSize));
            return true;
        case kClearCache:
            // Swipes and numbers the host has not read yet are forgotten.
            inputQueue_.clear();
            return true;
        case kRestoreDefaults:
            msr_ = MsrSettings::Factory();
            readArmed_ = false;
            return true;
        case kReadCard:
            readArmed_ = true;
            return true;
        case kIbtnSetMode:
            ibutton_.modeByte = p[0];
            return true;
        case kIbtnSetEndChar:
            ibutton_.endChar = p[0];
            return true;
        case kIbtnSetEnable:
            ibutton_.enableByte = p[0];
            return true;
        case kIbtnSetFilter:
            ibutton_.filterStart = p[0];
            ibutton_.filterEnd = p[1];
            return true;
        case kIbtnSetWithdraw:
            if (p[0] > IButtonSettings::kTextField) return false;
            ibutton_.withdrawLength = p[0];
            std::copy_n(p.begin() + 1, IButtonSettings::kTextField, ibutton_.withdrawText.begin());
            return true;
        case kIbtnSetAffix:
            if (p[0] > IButtonSettings::kTextField || p[16] > IButtonSettings::kTextField)
                return false;
            ibutton_.prefixLength = p[0];
            std::copy_n(p.begin() + 1, IButtonSettings::kTextField, ibutton_.prefixText.begin());
            ibutton_.suffixLength = p[16];
            std::copy_n(p.begin() + 17, IButtonSettings::kTextField, ibutton_.suffixText.begin());
            return true;
        case kIbtnApplyAll: {
            const IButtonSettings next =
                IButtonSettings::FromBlock(p.first(IButtonSettings::kBlockSize));
            if (next.withdrawLength > IButtonSettings::kTextField ||
                next.prefixLength > IButtonSettings::kTextField ||
                next.suffixLength > IButtonSettings::kTextField) {
                return false;
            }
            ibutton_ = next;
            return true;
        }
        case kIbtnRestoreDefaults:
            ibutton_ = IButtonSettings::Factory();
            return true;
        default:
            return true;  // the read-only commands change nothing
    }
}

void VirtualReader::AnswerLocked(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t following = payload.size() + 2;
    Bytes frame = {static_cast<std::uint8_t>(following >> 8),
                   static_cast<std::uint8_t>(following & 0xFF), code, replyStatus_};
    frame.insert(frame.end(), payload.begin(), payload.end());
    QueueFrameLocked(frame, replyDelay_);
}

void VirtualReader::SendDataFrameLocked(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t following = payload.size() + 2;
    Bytes frame = {static_cast<std::uint8_t>(following >> 8),
                   static_cast<std::uint8_t>(following & 0xFF), code, kAccepted};
    frame.insert(frame.end(), payload.begin(), payload.end());
    QueueFrameLocked(frame, milliseconds{0});
}

// A swipe. In keyboard mode the reader types each good track between its sentinels, then the
// end character, and sends no frame. In HID custom mode it sends one "A" frame: decodeFlags
// (the decode modes in force, bit 7 when the binary data format is set), a byte the model
// leaves 0, a 16-bit running swipe count, then status, length and data of each track.
// A track switched off in the track mask goes out as "N" with no data, as an empty track would;
// a track with an error letter carries no data; a good track without data is "N" (length 0).
Delivery VirtualReader::Swipe(const Bytes& track1, const Bytes& track2, const Bytes& track3,
                              std::uint8_t status1, std::uint8_t status2, std::uint8_t status3,
                              std::string* typed) {
    if (typed) typed->clear();
    std::lock_guard lock(mutex_);
    const Bytes* data[3] = {&track1, &track2, &track3};
    const std::uint8_t statuses[3] = {status1, status2, status3};

    if ((msr_.interfaceByte & kInterfaceModeBits) == 0) {
        std::string text;
        for (std::size_t t = 0; t < 3; ++t) {
            const bool enabled = (msr_.trackMask >> t) & 1;
            if (!enabled || statuses[t] != kTrackGood || data[t]->empty()) continue;
            text += static_cast<char>(msr_.sentinels[2 * t]);
            text.append(data[t]->begin(), data[t]->end());
            text += static_cast<char>(msr_.sentinels[2 * t + 1]);
        }
        if (!text.empty()) text += TypedEndChar(msr_.endChar);
        if (typed) *typed = std::move(text);
        return Delivery::Keystrokes;
    }

    if ((msr_.interfaceByte & kInterfaceCommandRead) && !readArmed_) return Delivery::Dropped;
    readArmed_ = false;
    ++swipeCount_;

    std::uint8_t decodeFlags = msr_.decodeMask & kDecodeBits;
    if (msr_.interfaceByte & kInterfaceBinary) decodeFlags |= kShowBits;
    Bytes payload = {decodeFlags, 0x00, static_cast<std::uint8_t>(swipeCount_ >> 8),
                     static_cast<std::uint8_t>(swipeCount_ & 0xFF)};
    for (std::size_t t = 0; t < 3; ++t) {
        const bool enabled = (msr_.trackMask >> t) & 1;
        std::uint8_t status = statuses[t];
        std::size_t length = 0;
        if (!enabled) {
            status = kTrackLengthZero;
        } else if (status == kTrackGood) {
            length = std::min(data[t]->size(), kMaxTrackLength);
            if (length == 0) status = kTrackLengthZero;
        }
        payload.push_back(status);
        payload.push_back(static_cast<std::uint8_t>(length));
        payload.insert(payload.end(), data[t]->begin(),
                       data[t]->begin() + static_cast<std::ptrdiff_t>(length));
    }
    SendDataFrameLocked(kReadCard, payload);
    return Delivery::Frame;
}

// An iButton touch. The number is the ROM ID written most significant part first, as it is
// engraved on the button: the CRC (when its output is on), the 48-bit serial, the family code
// (when its output is on). Hexadecimal format: two upper-case digits per byte. Decimal format:
// the low 32 bits of the serial as ten digits, the CRC and family code as three digits each.
// The filter keeps the characters from position filterStart to filterEnd of the number (the
// start values 00 and FF keep all of it); prefix and suffix wrap it. In keyboard mode the reader
// types that text and then the end character; in HID custom mode it sends it as an "a" frame.
Delivery VirtualReader::TouchIButton(const std::array<std::uint8_t, 8>& romId, std::string* typed) {
    if (typed) typed->clear();
    std::lock_guard lock(mutex_);
    const bool decimal = ibutton_.modeByte & kIbtnDecimal;
    const std::uint8_t family = romId[0];
    const std::uint8_t crc = romId[7];

    std::string number;
    if (ibutton_.enableByte & kIbtnCrcOut) number += decimal ? Dec3(crc) : Hex2(crc);
    if (decimal) {
        const std::uint32_t low =
            static_cast<std::uint32_t>(romId[1]) | static_cast<std::uint32_t>(romId[2]) << 8 |
            static_cast<std::uint32_t>(romId[3]) << 16 | static_cast<std::uint32_t>(romId[4]) << 24;
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010u", static_cast<unsigned>(low));
        number += digits;
    } else {
        for (std::size_t i = 6; i >= 1; --i) number += Hex2(romId[i]);
    }
    if (ibutton_.enableByte & kIbtnFamilyOut) number += decimal ? Dec3(family) : Hex2(family);

    const std::size_t from = ibutton_.filterStart;
    const std::size_t to = ibutton_.filterEnd;
    number =
        (from < number.size() && from <= to) ? number.substr(from, to - from + 1) : std::string();

    const std::string text = FieldText(ibutton_.prefixLength, ibutton_.prefixText) + number +
                             FieldText(ibutton_.suffixLength, ibutton_.suffixText);
    if ((ibutton_.modeByte & kIbtnHidCustom) == 0) {
        if (typed) *typed = text + TypedEndChar(ibutton_.endChar);
        return Delivery::Keystrokes;
    }
    SendDataFrameLocked(kIButtonFrame, TextBytes(text));
    return Delivery::Frame;
}

// The iButton is taken away. In HID custom mode the reader sends the one-byte notice "1"; in
// keyboard mode it types the withdraw text (if any) and the end character.
Delivery VirtualReader::RemoveIButton(std::string* typed) {
    if (typed) typed->clear();
    std::lock_guard lock(mutex_);
    if ((ibutton_.modeByte & kIbtnHidCustom) == 0) {
        const std::string text = FieldText(ibutton_.withdrawLength, ibutton_.withdrawText);
        if (typed && !text.empty()) *typed = text + TypedEndChar(ibutton_.endChar);
        return Delivery::Keystrokes;
    }
    const std::uint8_t notice[] = {kRemovalNotice};
    SendDataFrameLocked(kIButtonFrame, notice);
    return Delivery::Frame;
}

void VirtualReader::SendFrame(std::span<const std::uint8_t> frame, milliseconds delay) {
    std::lock_guard lock(mutex_);
    QueueFrameLocked(frame, delay);
}

void VirtualReader::QueueFrameLocked(std::span<const std::uint8_t> frame, milliseconds delay) {
    const std::size_t length = static_cast<std::size_t>(std::max(inputReportLength_, 1));
    const std::size_t perReport = length > 1 ? length - 1 : 0;
    const auto availableAt = std::chrono::steady_clock::now() + delay;
    std::size_t offset = 0;
    do {
        Bytes report(length, 0);
        const std::size_t take = std::min(perReport, frame.size() - offset);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), take, report.begin() + 1);
        offset += take;
        inputQueue_.push_back({availableAt, std::move(report)});
    } while (offset < frame.size() && perReport > 0);
    changed_.notify_all();
}

VirtualReader::WaitOutcome VirtualReader::WaitInputReport(Bytes& report, milliseconds timeout,
                                                          CancelToken* cancel,
                                                          const std::function<bool()>& abort) {
    std::optional<CancelToken::Subscription> subscription;
    if (cancel) subscription.emplace(cancel->Subscribe([this] { WakeWaiters(); }));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abort && abort()) return WaitOutcome::Aborted;
        if (cancel && cancel->IsCancelled()) return WaitOutcome::Cancelled;
        const auto now = std::chrono::steady_clock::now();
        if (!inputQueue_.empty() && inputQueue_.front().availableAt <= now) {
            report = std::move(inputQueue_.front().bytes);
            inputQueue_.pop_front();
            return WaitOutcome::Report;
        }
        if (now >= deadline) return WaitOutcome::TimedOut;
        auto wakeAt = deadline;
        if (!inputQueue_.empty()) wakeAt = std::min(wakeAt, inputQueue_.front().availableAt);
        changed_.wait_until(lock, wakeAt);
    }
}

void VirtualReader::WakeWaiters() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void VirtualReader::LosePower() {
    std::lock_guard lock(mutex_);
    inputQueue_.clear();
    changed_.notify_all();
}

std::vector<Bytes> VirtualReader::WrittenReports() const {
    std::lock_guard lock(mutex_);
    return writtenReports_;
}

void VirtualReader::ClearWrittenReports() {
    std::lock_guard lock(mutex_);
    writtenReports_.clear();
    receivedFrames_.clear();
}

std::vector<Bytes> VirtualReader::ReceivedFrames() const {
    std::lock_guard lock(mutex_);
    return receivedFrames_;
}

std::size_t VirtualReader::PendingInputReports() const {
    std::lock_guard lock(mutex_);
    return inputQueue_.size();
}

}  // namespace tarsel::sim
