#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/hid_host.h"
#include "platform/windows/win32_hid.h"

namespace tarsel {

// One open HID interface on Windows: overlapped ReadFile/WriteFile on a handle opened with
// FILE_FLAG_OVERLAPPED, each waited for with its time-out and cancelled with CancelIoEx. Windows
// hands reports over with the report-ID byte in front already, in both directions.
class WindowsHidPort final : public HidPort {
  public:
    // Takes ownership of device, opened for overlapped reading and writing.
    explicit WindowsHidPort(HANDLE device);
    ~WindowsHidPort() override;
    WindowsHidPort(const WindowsHidPort&) = delete;
    WindowsHidPort& operator=(const WindowsHidPort&) = delete;

    std::optional<HidCaps> Capabilities() override;
    std::optional<HidAttributes> Attributes() override;
    IoStatus WriteReport(std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout) override;
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel = nullptr) override;
    void Close() override;

  private:
    // Counts a call in flight, so that Close() from another thread never closes the handle
    // under it; the last one out closes it.
    class Call {
      public:
        explicit Call(WindowsHidPort& port);
        ~Call();
        bool Usable() const { return usable_; }

      private:
        WindowsHidPort& port_;
        bool usable_ = false;
    };

    // Finishes an overlapped operation that was started: waits for it, for the time-out, for a
    // cancel or for Close(); anything but completion cancels it and waits until the system has
    // let go of the buffer. Returns the bytes moved, or the reason there are none.
    IoStatus Finish(OVERLAPPED& overlapped, std::chrono::milliseconds timeout, HANDLE cancelEvent,
                    DWORD& transferred);
    void ReleaseLocked();

    HANDLE device_;
    HANDLE closeEvent_;  // raised by Close(): every wait ends at once
    std::mutex mutex_;
    int inFlight_ = 0;
    bool closed_ = false;
    bool released_ = false;
    // A report that arrived while its read was being cancelled: the next read hands it out, so a
    // cancelled read consumes nothing.
    std::vector<std::uint8_t> stashed_;
    std::size_t inputLength_ = 0;
};

}  // namespace tarsel
