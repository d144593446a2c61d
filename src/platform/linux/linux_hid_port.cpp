#include "platform/linux/linux_hid_port.h"

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarsel {
namespace {

using Clock = std::chrono::steady_clock;

// Read size when the descriptor gives no input length: the largest report hidraw hands out.
constexpr std::size_t kFallbackReadLength = 16384;

void Signal(int eventFd) {
    const std::uint64_t one = 1;
    // A full counter is still readable, which is all a waiter needs; nothing to do on failure.
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

// Owns one descriptor for the length of a scope.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Milliseconds left until deadline for poll(), rounded up so that a wait never ends early.
int RemainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
}

// A day is far beyond any wait the link asks for; the cap only keeps the clock arithmetic from
// overflowing on an absurd time-out.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);

Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    return Clock::now() + std::clamp(timeout, std::chrono::milliseconds::zero(), kLongestWait);
}

bool DeviceGone(short revents) {
    return (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

// Keeps the descriptors alive for the length of one call; false when the port is closed.
class LinuxHidPort::Call {
  public:
    explicit Call(LinuxHidPort& port) : port_(port), entered_(port.Enter()) {}
    ~Call() {
        if (entered_) port_.Leave();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    explicit operator bool() const { return entered_; }

  private:
    LinuxHidPort& port_;
    bool entered_;
};

std::shared_ptr<LinuxHidPort> LinuxHidPort::Adopt(int fd, std::uint16_t version) {
    const int closeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (closeFd < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::shared_ptr<LinuxHidPort>(new LinuxHidPort(fd, closeFd, version));
}

LinuxHidPort::LinuxHidPort(int fd, int closeFd, std::uint16_t version)
    : fd_(fd), closeFd_(closeFd), version_(version) {}

LinuxHidPort::~LinuxHidPort() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // No call can be in flight: each one runs on a caller that still holds this port.
    ReleaseLocked();
}

bool LinuxHidPort::Enter() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++inFlight_;
    return true;
}

void LinuxHidPort::Leave() {
    std::lock_guard lock(mutex_);
    if (--inFlight_ == 0 && closed_) ReleaseLocked();
}

void LinuxHidPort::ReleaseLocked() {
    for (int* fd : {&fd_, &closeFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void LinuxHidPort::Close() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    if (inFlight_ == 0) {
        ReleaseLocked();
    } else {
        Signal(closeFd_);  // the last call to leave releases the descriptors
    }
}

std::optional<linux_hid::ReportLayout> LinuxHidPort::Layout() {
    {
        std::lock_guard lock(mutex_);
        if (layout_) return layout_;
    }
    int size = 0;
    if (::ioctl(fd_, HIDIOCGRDESCSIZE, &size) < 0) return std::nullopt;
    if (size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return std::nullopt;
    auto descriptor = std::make_unique<hidraw_report_descriptor>();
    descriptor->size = static_cast<std::uint32_t>(size);
    if (::ioctl(fd_, HIDIOCGRDESC, descriptor.get()) < 0) return std::nullopt;
    const linux_hid::DescriptorParse parsed = linux_hid::ParseReportDescriptor(
        std::span<const std::uint8_t>(descriptor->value, static_cast<std::size_t>(size)));
    if (!parsed.ok()) return std::nullopt;
    std::lock_guard lock(mutex_);
    layout_ = parsed.layout;
    return layout_;
}

std::optional<HidCaps> LinuxHidPort::Capabilities() {
    Call call(*this);
    if (!call) return std::nullopt;
    const auto layout = Layout();
    if (!layout) return std::nullopt;
    HidCaps caps;
    caps.inputReportLength = layout->inputReportLength;
    caps.outputReportLength = layout->outputReportLength;
    // Reports go out with ID 0 in front, so they fit only a device that does not number its
    // reports and that has an output report at all.
    caps.outputLayoutMatches = !layout->usesReportIds && layout->outputReportLength > 0;
    return caps;
}

bool LinuxHidPort::ServesKeyboardOrMouse() {
    Call call(*this);
    if (!call) return false;
    const auto layout = Layout();
    return layout && layout->keyboardOrMouse;
}

std::optional<HidAttributes> LinuxHidPort::Attributes() {
    Call call(*this);
    if (!call) return std::nullopt;
    hidraw_devinfo info{};
    if (::ioctl(fd_, HIDIOCGRAWINFO, &info) < 0) return std::nullopt;
    HidAttributes attributes;
    // The kernel declares the IDs as signed 16-bit fields; the bits are the USB IDs.
    attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
    attributes.productId = static_cast<std::uint16_t>(info.product);
    attributes.version = version_;
    return attributes;
}

IoStatus LinuxHidPort::WriteReport(std::span<const std::uint8_t> report,
                                   std::chrono::milliseconds timeout) {
    Call call(*this);
    if (!call || report.empty()) return IoStatus::Failed;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {closeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, RemainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoStatus::Failed;
        }
        if (fds[1].revents != 0 || DeviceGone(fds[0].revents)) return IoStatus::Failed;
        if (fds[0].revents & POLLOUT) {
            const ssize_t written = ::write(fd_, report.data(), report.size());
            if (written == static_cast<ssize_t>(report.size())) return IoStatus::Ok;
            // hidraw takes a report whole or not at all; anything else is a failing device.
            if (written >= 0 || (errno != EAGAIN && errno != EINTR)) return IoStatus::Failed;
        }
        if (Clock::now() >= deadline) return IoStatus::TimedOut;
    }
}

ReadResult LinuxHidPort::ReadReport(std::span<std::uint8_t> buffer,
                                    std::chrono::milliseconds timeout, CancelToken* cancel) {
    if (cancel != nullptr && cancel->IsCancelled()) return {IoStatus::Cancelled, 0};
    Call call(*this);
    if (!call) return {IoStatus::Failed, 0};
    if (cancel == nullptr) return WaitAndRead(buffer, timeout, -1);
    // Each read gets its own wake-up descriptor, so a token raised for one read can never
    // disturb another. The subscription ends before the descriptor is closed, and the waker
    // only runs while the subscription lives.
    const UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wake.get() < 0) return {IoStatus::Failed, 0};
    const int wakeFd = wake.get();
    const auto subscription = cancel->Subscribe([wakeFd] { Signal(wakeFd); });
    return WaitAndRead(buffer, timeout, wakeFd);
}

ReadResult LinuxHidPort::WaitAndRead(std::span<std::uint8_t> buffer,
                                     std::chrono::milliseconds timeout, int cancelFd) {
    const auto layout = Layout();
    const std::size_t readLength = layout && layout->inputReportLength > 0
                                       ? static_cast<std::size_t>(layout->inputReportLength)
                                       : kFallbackReadLength;
    const auto deadline = DeadlineAfter(timeout);
    for (;;) {
        // A negative descriptor is skipped by poll(), which is how a read without token looks.
        pollfd fds[3] = {{fd_, POLLIN, 0}, {closeFd_, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int ready = ::poll(fds, 3, RemainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {IoStatus::Failed, 0};
        }
        if (fds[1].revents != 0) return {IoStatus::Failed, 0};
        // The wake-up descriptor is only ever signalled by the token being raised.
        if (fds[2].revents != 0) return {IoStatus::Cancelled, 0};
        // An unplugged device reports a hang-up; waiting on it would only burn the time-out.
        if (DeviceGone(fds[0].revents)) return {IoStatus::Failed, 0};
        if (fds[0].revents & POLLIN) {
            // Room for the report ID in front, and one byte more than an unnumbered report
            // needs, so a numbered report also arrives whole.
            std::vector<std::uint8_t> report(1 + readLength);
            const ssize_t got = ::read(fd_, report.data() + 1, readLength);
            if (got > 0) {
                report[0] = 0;
                const std::size_t length =
                    std::min(static_cast<std::size_t>(got) + 1, buffer.size());
                std::copy_n(report.begin(), length, buffer.begin());
                return {IoStatus::Ok, length};
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) return {IoStatus::Failed, 0};
        }
        if (Clock::now() >= deadline) return {IoStatus::TimedOut, 0};
    }
}

}  // namespace tarsel
