#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cancel_token.h"

// A model of the card reader's firmware, seen from the device side of the USB cable: it takes
// output reports, joins them into command frames, keeps the MSR and iButton settings, answers with
// reply frames cut into input reports, sends swipes and iButton numbers on request, and can be
// told to misbehave. It is written from the reader's byte tables on its own, sharing nothing with
// the host's protocol code, so that a wrong byte on either side shows up.
namespace tarsel::sim {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// The MSR settings as the firmware keeps them, in the order of the 22-byte block it exchanges.
struct MsrSettings {
    static constexpr std::size_t kBlockSize = 22;

    std::uint8_t interfaceByte =
        0;  // bits 0-1 mode (0 keyboard, 1 HID custom), 3 binary, 4 command read
    std::array<std::uint8_t, 6>
        sentinels{};             // t1 start, t1 end, t2 start, t2 end, t3 start, t3 end
    std::uint8_t trackMask = 0;  // bit n: track n+1 is output
    std::uint8_t endChar = 0;
    std::uint8_t beepFlags = 0;
    std::uint8_t speedIndex = 0;
    std::uint8_t decodeMask = 0;
    std::uint8_t filterMode = 0;
    std::array<std::uint8_t, 6> filterBytes{};
    std::uint16_t deviceId = 0;
    std::uint8_t beepFrequency = 0;

    static MsrSettings Factory();
    Bytes ToBlock() const;
    static MsrSettings FromBlock(std::span<const std::uint8_t> block);  // needs kBlockSize bytes

    friend bool operator==(const MsrSettings&, const MsrSettings&) = default;
};

// The iButton settings, in the order of the 54-byte block it exchanges. Text fields are kept as
// the host sent them: a length byte and a 15-byte field.
struct IButtonSettings {
    static constexpr std::size_t kBlockSize = 54;
    static constexpr std::size_t kTextField = 15;
    using TextField = std::array<std::uint8_t, kTextField>;

    std::uint8_t modeByte = 0;    // bit 0: HID custom (else keyboard); bit 1: ten-digit decimal
    std::uint8_t enableByte = 0;  // bit 0 buzzer, bit 1 family code out, bit 2 CRC out
    std::uint8_t endChar = 0;
    std::uint8_t reserved = 0;  // block byte 3, kept as the last apply-all sent it
    std::uint8_t filterStart = 0;
    std::uint8_t filterEnd = 0;
    std::uint8_t withdrawLength = 0;
    TextField withdrawText{};
    std::uint8_t prefixLength = 0;
    std::uint8_t suffixLength = 0;
    TextField prefixText{};
    TextField suffixText{};

    static IButtonSettings Factory();
    Bytes ToBlock() const;
    static IButtonSettings FromBlock(
        std::span<const std::uint8_t> block);  // needs kBlockSize bytes

    friend bool operator==(const IButtonSettings&, const IButtonSettings&) = default;
};

// How the reader delivered a swipe, a touch or a removal.
enum class Delivery {
    Frame,       // sent to the host as an unsolicited frame (HID custom mode)
    Keystrokes,  // the reader is a keyboard: nothing went to the host as a frame; see typed
    Dropped,     // command-read mode and no read armed: the reader ignored the swipe
};

class VirtualReader {
  public:
    VirtualReader();

    // --- Knobs -------------------------------------------------------------------------------
    // Input and output report length, report-ID byte included (the reader uses 9 or 65).
    void SetReportLength(int length);
    void SetOutputReportLength(int length);
    void SetInputReportLength(int length);
    // False makes the interface look like one with numbered reports, which the host must refuse.
    void SetOutputLayoutMatches(bool matches);
    // False makes the capability query fail.
    void SetCapabilitiesReadable(bool readable);
    // The reader takes commands but never answers (and does not act on them).
    void SetSilent(bool silent);
    // Every answer becomes available only after this delay.
    void SetReplyDelay(milliseconds delay);
    // Status byte of every answer ("Y" accepts). A reader that refuses a command does not act on
    // it.
    void SetReplyStatus(std::uint8_t status);
    // A command frame begun but not complete is dropped when its next report does not come
    // within this time, as the reader's firmware does (1 s unless set).
    void SetPartialFrameTimeout(milliseconds timeout);
    // The next command is answered with exactly these bytes (cut into input reports) instead of
    // a proper reply, and is not acted on; for length-field cases.
    void QueueRawReply(Bytes frameBytes);

    void SetVersionText(std::string text);
    void SetReaderInfoText(std::string text);
    void SetDeviceId(std::uint16_t id);

    // The settings blocks, to show them (control panel) or to start a test from a known state.
    MsrSettings Msr() const;
    IButtonSettings IButton() const;
    void SetMsr(const MsrSettings& settings);
    void SetIButton(const IButtonSettings& settings);
    // True while a command-mode read (CMD_READ_CARD) waits for a swipe.
    bool ReadArmed() const;

    // --- Things that happen at the reader ------------------------------------------------------
    // A card is swiped; data and status letter per track ("Y" read correctly, "B" blank, "S",
    // "P", "E", "L" errors). typed, when given, receives the keystrokes a keyboard-mode reader
    // types (empty otherwise).
    Delivery Swipe(const Bytes& track1, const Bytes& track2, const Bytes& track3,
                   std::uint8_t status1 = 'Y', std::uint8_t status2 = 'Y',
                   std::uint8_t status3 = 'Y', std::string* typed = nullptr);
    // An iButton with this 8-byte ROM ID (family code, 48-bit serial low byte first, CRC) touches
    // the reader.
    Delivery TouchIButton(const std::array<std::uint8_t, 8>& romId, std::string* typed = nullptr);
    // The iButton is taken away.
    Delivery RemoveIButton(std::string* typed = nullptr);

    // --- Device side -------------------------------------------------------------------------
    int InputReportLength() const;
    int OutputReportLength() const;
    bool OutputLayoutMatches() const;
    bool CapabilitiesReadable() const;

    // One output report from the host, report-ID byte first.
    void ReceiveOutputReport(std::span<const std::uint8_t> report);

    // Queues a whole frame as input reports, available after delay.
    void SendFrame(std::span<const std::uint8_t> frame, milliseconds delay = milliseconds{0});

    enum class WaitOutcome { Report, TimedOut, Cancelled, Aborted };
    // Waits for the next available input report. abort is checked whenever the reader wakes
    // (WakeWaiters) and ends the wait with Aborted: the port closed or the device went away.
    WaitOutcome WaitInputReport(Bytes& report, milliseconds timeout, CancelToken* cancel,
                                const std::function<bool()>& abort);
    void WakeWaiters();
    // Unplugged: the swipes and numbers the host had not read yet go with the power, as they do
    // on a real reader; plugged in again, it has nothing to send from its earlier life.
    void LosePower();

    // Every output report received so far, in order (for tests and the control panel).
    std::vector<Bytes> WrittenReports() const;
    void ClearWrittenReports();
    // Every command frame the firmware joined, in order.
    std::vector<Bytes> ReceivedFrames() const;
    std::size_t PendingInputReports() const;

  private:
    struct QueuedReport {
        std::chrono::steady_clock::time_point availableAt;
        Bytes bytes;
    };

    void HandleFrameLocked(const Bytes& frame);
    // Acts on a command; false when its frame is too short or a value is out of range.
    bool ApplyCommandLocked(const Bytes& frame);
    void AnswerLocked(std::uint8_t code, std::span<const std::uint8_t> payload);
    void QueueFrameLocked(std::span<const std::uint8_t> frame, milliseconds delay);
    void SendDataFrameLocked(std::uint8_t code, std::span<const std::uint8_t> payload);

    mutable std::mutex mutex_;
    std::condition_variable changed_;

    int inputReportLength_ = 9;
    int outputReportLength_ = 9;
    bool outputLayoutMatches_ = true;
    bool capabilitiesReadable_ = true;
    bool silent_ = false;
    milliseconds replyDelay_{0};
    std::uint8_t replyStatus_ = 'Y';
    std::optional<Bytes> rawReply_;

    std::string versionText_;
    std::string readerInfoText_;
    MsrSettings msr_;
    IButtonSettings ibutton_;
    bool readArmed_ = false;
    std::uint16_t swipeCount_ = 0;

    Bytes frameInProgress_;
    std::size_t frameExpected_ = 0;
    std::chrono::steady_clock::time_point lastOutputReportAt_;
    milliseconds partialFrameTimeout_{1000};
    std::deque<QueuedReport> inputQueue_;
    std::vector<Bytes> writtenReports_;
    std::vector<Bytes> receivedFrames_;
};

}  // namespace tarsel::sim
