#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/hid_host.h"
#include "platform/linux/report_descriptor.h"

namespace tarsel {

// One open hidraw node. Reports cross with byte 0 as the report ID (0): an input report gets
// that byte put in front, since hidraw leaves it out of unnumbered reports, and an output report
// is written as given, since hidraw expects it.
//
// Every call counts itself in flight; Close() marks the port closed, wakes a blocked read and
// releases the descriptors only once no call is in flight any more, so a late call from another
// thread fails instead of touching a closed or reused descriptor.
class LinuxHidPort final : public HidPort {
  public:
    // Takes ownership of fd, an open hidraw node (non-blocking). version is the device's release
    // number as found in sysfs (0 when unknown). Null, with fd closed, when the wake-up
    // descriptors cannot be made.
    static std::shared_ptr<LinuxHidPort> Adopt(int fd, std::uint16_t version);

    ~LinuxHidPort() override;
    LinuxHidPort(const LinuxHidPort&) = delete;
    LinuxHidPort& operator=(const LinuxHidPort&) = delete;

    std::optional<HidCaps> Capabilities() override;
    std::optional<HidAttributes> Attributes() override;
    IoStatus WriteReport(std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout) override;
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel = nullptr) override;
    void Close() override;

    // The interface is a keyboard, keypad or mouse by its report descriptor. False when the
    // descriptor cannot be read.
    bool ServesKeyboardOrMouse();

  private:
    class Call;

    LinuxHidPort(int fd, int closeFd, std::uint16_t version);

    bool Enter();
    void Leave();
    void ReleaseLocked();
    std::optional<linux_hid::ReportLayout> Layout();
    ReadResult WaitAndRead(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                           int cancelFd);

    std::mutex mutex_;
    bool closed_ = false;
    int inFlight_ = 0;
    std::optional<linux_hid::ReportLayout> layout_;  // the descriptor never changes while open

    // Valid while the port is open or a call is in flight.
    int fd_;
    int closeFd_;  // signalled once by Close() and never drained, so every waiter sees it
    const std::uint16_t version_;
};

}  // namespace tarsel
