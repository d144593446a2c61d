/*
 * Runs blocking, time-limited reads and writes over an overlapped HID handle that another thread
 * may close at any moment. Each public operation first registers as a call in flight; reads and
 * writes then start their transfer and pass it to Finish, which waits for completion, time-out,
 * cancel or close. The mutex guards the closed flag, the call count and the stashed report, and is
 * not held during a transfer, so Close can get in and wake the waiters.
 */
#include "platform/windows/windows_hid_port.h"

#include <algorithm>

#include "platform/windows/wait_time.h"

namespace tarsel {
namespace {

// An event handle that closes itself.
class OwnedEvent {
  public:
    // Manual reset and initially unset: once raised, the event stays raised, so a later wait or a
    // zero-time check still sees it.
    OwnedEvent() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~OwnedEvent() {
        if (handle_) ::CloseHandle(handle_);
    }
    OwnedEvent(const OwnedEvent&) = delete;
    OwnedEvent& operator=(const OwnedEvent&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

using windows_wait::Milliseconds;

}  // namespace

WindowsHidPort::WindowsHidPort(HANDLE device)
    : device_(device), closeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Runs in the body because Capabilities uses the mutex and counters, which are initialised by
    // then. If it fails, inputLength_ stays 0 and ReadReport sizes its read by the caller's
    // buffer.
    if (const auto caps = Capabilities())
        inputLength_ = static_cast<std::size_t>(caps->inputReportLength);
}

// Calls on other threads must have returned before destruction: the in-flight count defers only
// the closing of device_, not the end of closeEvent_ or the mutex.
WindowsHidPort::~WindowsHidPort() {
    Close();
    if (closeEvent_) ::CloseHandle(closeEvent_);
}

WindowsHidPort::Call::Call(WindowsHidPort& port) : port_(port) {
    std::lock_guard lock(port_.mutex_);
    if (port_.closed_) return;
    ++port_.inFlight_;
    usable_ = true;
}

WindowsHidPort::Call::~Call() {
    if (!usable_) return;
    std::lock_guard lock(port_.mutex_);
    // If Close arrives during one read, the count is 1 and the handle stays open; the read wakes,
    // its Call ends, the count drops to 0 and the handle is closed here.
    if (--port_.inFlight_ == 0 && port_.closed_) port_.ReleaseLocked();
}

// The caller must hold mutex_. The flag keeps the handle from being closed twice, which could hit
// an unrelated handle that has been given the same value.
void WindowsHidPort::ReleaseLocked() {
    if (released_) return;
    released_ = true;
    ::CloseHandle(device_);
}

void WindowsHidPort::Close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // Set under the mutex before the count is examined, so a new Call either was counted already
    // or sees the port closed.
    closed_ = true;
    if (closeEvent_) ::SetEvent(closeEvent_);
    if (inFlight_ == 0) ReleaseLocked();
}

std::optional<HidCaps> WindowsHidPort::Capabilities() {
    Call call(*this);
    if (!call.Usable()) return std::nullopt;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(device_, &preparsed)) return std::nullopt;
    HIDP_CAPS caps{};
    std::optional<HidCaps> result;
    if (HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS) {
        HidCaps out;
        out.inputReportLength = caps.InputReportByteLength;
        out.outputReportLength = caps.OutputReportByteLength;
        // An unnumbered output report of that length exists exactly when a report with ID 0
        // can be laid out; with numbered reports ID 0 does not exist.
        if (caps.OutputReportByteLength > 1) {
            // The reported length includes the report-ID byte, so a length of 1 would leave no
            // room for data and is skipped.
            std::vector<char> report(caps.OutputReportByteLength);
            out.outputLayoutMatches = HidP_InitializeReportForID(
                                          HidP_Output, 0, preparsed, report.data(),
                                          static_cast<ULONG>(report.size())) == HIDP_STATUS_SUCCESS;
        }
        result = out;
    }
    HidD_FreePreparsedData(preparsed);
    return result;
}

std::optional<HidAttributes> WindowsHidPort::Attributes() {
    Call call(*this);
    if (!call.Usable()) return std::nullopt;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(device_, &attributes)) return std::nullopt;
    return HidAttributes{attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
}

IoStatus WindowsHidPort::Finish(OVERLAPPED& overlapped, std::chrono::milliseconds timeout,
                                HANDLE cancelEvent, DWORD& transferred) {
    // When several handles are signalled, the wait returns the lowest index. Completion stands
    // first so that a finished transfer wins over a simultaneous close or cancel.
    HANDLE waits[3] = {overlapped.hEvent, closeEvent_, cancelEvent};
    const DWORD count = cancelEvent ? 3 : 2;
    const DWORD which = ::WaitForMultipleObjects(count, waits, FALSE, Milliseconds(timeout));
    if (which == WAIT_OBJECT_0) {
        return ::GetOverlappedResult(device_, &overlapped, &transferred, FALSE) ? IoStatus::Ok
                                                                                : IoStatus::Failed;
    }
    // Stop the operation and wait until the system is done with the buffer; it may still have
    // completed in the meantime.
    ::CancelIoEx(device_, &overlapped);
    // The wait (TRUE) is essential: the OVERLAPPED and the read buffer belong to the calling
    // function, and returning early would let the system write into memory already given up. A
    // transfer that completes here counts as Ok even after a time-out.
    const bool completed = ::GetOverlappedResult(device_, &overlapped, &transferred, TRUE);
    if (completed) return IoStatus::Ok;
    if (which == WAIT_OBJECT_0 + 1 || which == WAIT_FAILED) return IoStatus::Failed;
    if (which == WAIT_OBJECT_0 + 2) return IoStatus::Cancelled;
    return IoStatus::TimedOut;
}

IoStatus WindowsHidPort::WriteReport(std::span<const std::uint8_t> report,
                                     std::chrono::milliseconds timeout) {
    Call call(*this);
    if (!call.Usable()) return IoStatus::Failed;
    OwnedEvent done;
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    DWORD transferred = 0;
    // The byte count is left null and taken from GetOverlappedResult instead. A write that
    // finishes at once also raises the event, so both outcomes go through Finish.
    if (!::WriteFile(device_, report.data(), static_cast<DWORD>(report.size()), nullptr,
                     &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        return IoStatus::Failed;
    }
    const IoStatus status = Finish(overlapped, timeout, nullptr, transferred);
    // A report is all or nothing: 64 bytes moved out of 65 is a failure.
    if (status == IoStatus::Ok && transferred != report.size()) return IoStatus::Failed;
    return status;
}

ReadResult WindowsHidPort::ReadReport(std::span<std::uint8_t> buffer,
                                      std::chrono::milliseconds timeout, CancelToken* cancel) {
    Call call(*this);
    if (!call.Usable()) return {IoStatus::Failed, 0};
    if (cancel && cancel->IsCancelled()) return {IoStatus::Cancelled, 0};

    auto handOut = [&buffer](const std::vector<std::uint8_t>& report, std::size_t length) {
        const std::size_t kept = std::min(length, buffer.size());
        std::copy_n(report.begin(), kept, buffer.begin());
        return ReadResult{IoStatus::Ok, kept};
    };
    {
        std::lock_guard lock(mutex_);
        // The stashed report is older than anything still queued, so it goes out first to keep the
        // order. It is emptied as it is taken; what exceeds the caller's buffer is dropped, so 65
        // bytes into a 64-byte buffer lose the last one.
        if (!stashed_.empty()) {
            const std::vector<std::uint8_t> report = std::exchange(stashed_, {});
            return handOut(report, report.size());
        }
    }

    // Exactly one input report's length (InputReportByteLength): Windows fails a read into a
    // shorter buffer, and fills a longer one with as many queued reports as fit, of which the
    // caller would see only the first. The report is cut to the caller's buffer afterwards.
    std::vector<std::uint8_t> report(inputLength_ > 0 ? inputLength_ : buffer.size());
    OwnedEvent done;
    OwnedEvent cancelled;
    // Declared after the cancelled event and therefore destroyed before it, while the handle its
    // callback raises is still open.
    std::optional<CancelToken::Subscription> subscription;
    if (cancel) {
        HANDLE raise = cancelled.get();
        subscription.emplace(cancel->Subscribe([raise] { ::SetEvent(raise); }));
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    DWORD transferred = 0;
    if (!::ReadFile(device_, report.data(), static_cast<DWORD>(report.size()), nullptr,
                    &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        return {IoStatus::Failed, 0};
    }
    const DWORD before = ::WaitForSingleObject(cancelled.get(), 0);
    const IoStatus status = Finish(overlapped, timeout, cancelled.get(), transferred);
    if (status == IoStatus::Ok) {
        // A report that came in while the read was being cancelled belongs to the next read.
        if (before == WAIT_OBJECT_0 || (cancel && cancel->IsCancelled())) {
            report.resize(transferred);
            std::lock_guard lock(mutex_);
            stashed_ = std::move(report);
            return {IoStatus::Cancelled, 0};
        }
        return handOut(report, transferred);
    }
    return {status, 0};
}

}  // namespace tarsel
