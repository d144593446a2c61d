#include "platform/linux/linux_hid_host.h"

#include <fcntl.h>
#include <libudev.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux/device_names.h"
#include "platform/linux/linux_hid_port.h"
#include "platform/linux/report_descriptor.h"

namespace tarsel {
namespace {

constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC;

// Whether the node can be opened for reading and writing now.
bool CanOpen(const std::string& node) {
    const int fd = ::open(node.c_str(), kOpenFlags);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string SysnameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The IDs of a hidraw device still in sysfs: from its HID parent's name, else its HID_ID.
std::optional<linux_hid::DeviceIds> IdsOfDevice(udev_device* device) {
    const char* devpath = udev_device_get_devpath(device);
    auto ids = devpath != nullptr ? linux_hid::IdsFromDevpath(devpath) : std::nullopt;
    if (!ids) {
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        const char* hidId =
            hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        if (hidId != nullptr) ids = linux_hid::IdsFromHidId(hidId);
    }
    return ids;
}

// The largest report descriptor the kernel keeps (HID_MAX_DESCRIPTOR_SIZE).
constexpr std::size_t kMaxReportDescriptorSize = 4096;

// The report descriptor of a HID device, as its sysfs attribute holds it (readable by anyone,
// unlike the hidraw node). Empty when it cannot be read.
std::vector<std::uint8_t> ReadReportDescriptor(udev_device* hid) {
    std::vector<std::uint8_t> descriptor;
    const char* syspath = udev_device_get_syspath(hid);
    if (syspath == nullptr) return descriptor;
    const std::string file = std::string(syspath) + "/report_descriptor";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return descriptor;
    descriptor.resize(kMaxReportDescriptorSize);
    std::size_t got = 0;
    while (got < descriptor.size()) {
        const ssize_t n = ::read(fd, descriptor.data() + got, descriptor.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    descriptor.resize(got);
    return descriptor;
}

std::optional<int> HexNumber(const char* text) {
    if (text == nullptr) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFF) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

LinuxHidHost::LinuxHidHost() {
    udev_ = udev_new();
    if (udev_ == nullptr) return;

    // Events from udev rather than from the kernel: they come after the rules ran, so the node
    // exists and normally has its permissions by then.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor_) < 0)) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
    if (monitor_ == nullptr) return;

    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event monitorEvent{};
    monitorEvent.events = EPOLLIN;
    monitorEvent.data.fd = udev_monitor_get_fd(monitor_);
    epoll_event timerEvent{};
    timerEvent.events = EPOLLIN;
    timerEvent.data.fd = timerFd_;
    if (epollFd_ < 0 || timerFd_ < 0 ||
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, monitorEvent.data.fd, &monitorEvent) < 0 ||
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &timerEvent) < 0) {
        if (epollFd_ >= 0) ::close(epollFd_);
        if (timerFd_ >= 0) ::close(timerFd_);
        epollFd_ = timerFd_ = -1;
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

LinuxHidHost::~LinuxHidHost() {
    if (epollFd_ >= 0) ::close(epollFd_);
    if (timerFd_ >= 0) ::close(timerFd_);
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<std::string> LinuxHidHost::EnumeratePaths() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    if (udev_ == nullptr) return paths;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) return paths;
    if (udev_enumerate_add_match_subsystem(enumerate, "hidraw") >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* device =
                udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
            if (device == nullptr) continue;
            if (const char* node = udev_device_get_devnode(device)) {
                paths.emplace_back(node);
                std::string name = LiveDeviceNameLocked(device, node);
                if (!name.empty()) knownNames_[node] = std::move(name);
            }
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
    return paths;
}

OpenResult LinuxHidHost::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) return {nullptr, linux_hid::OpenErrorFromErrno(errno)};
    std::uint16_t version = 0;
    {
        std::lock_guard lock(mutex_);
        version = VersionOfNodeLocked(path);
    }
    auto port = LinuxHidPort::Adopt(fd, version);
    if (!port) return {nullptr, OpenError::Other};
    // A keyboard or mouse interface belongs to the system's input handling: it never carries the
    // reader's commands (a reader in keyboard mode has a separate custom interface for them), and
    // hidraw would hand out whatever the user types on it.
    if (port->ServesKeyboardOrMouse()) {
        port->Close();
        return {nullptr, OpenError::HeldBySystem};
    }
    // hidraw hands every input report to every open file, so two programs on one reader would
    // take each other's replies. The advisory lock keeps a second user off (the kernel drops it
    // with the descriptor, also when a program dies). It is taken on this open's own file
    // description, so a second open inside this process is kept off as well.
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int why = errno;
        port->Close();
        return {nullptr, why == EWOULDBLOCK ? OpenError::InUse : OpenError::Other};
    }
    return {std::move(port), OpenError::None};
}

std::uint16_t LinuxHidHost::VersionOfNodeLocked(const std::string& path) {
    if (udev_ == nullptr) return 0;
    udev_device* device =
        udev_device_new_from_subsystem_sysname(udev_, "hidraw", SysnameOf(path).c_str());
    if (device == nullptr) return 0;
    const std::uint16_t version = VersionOfDeviceLocked(device);
    udev_device_unref(device);
    return version;
}

std::uint16_t LinuxHidHost::VersionOfDeviceLocked(udev_device* device) {
    // The parent is owned by the child and goes with it.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    const char* bcd = usb != nullptr ? udev_device_get_sysattr_value(usb, "bcdDevice") : nullptr;
    if (bcd == nullptr) return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(bcd, &end, 16);
    return end != bcd && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

std::optional<HidAttributes> LinuxHidHost::PeekAttributes(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (udev_ == nullptr) return std::nullopt;
    udev_device* device =
        udev_device_new_from_subsystem_sysname(udev_, "hidraw", SysnameOf(path).c_str());
    if (device == nullptr) return std::nullopt;
    std::optional<HidAttributes> attributes;
    // Only a device whose node is this path: a stale or foreign path names nothing.
    const char* node = udev_device_get_devnode(device);
    if (node != nullptr && path == node) {
        if (const auto ids = IdsOfDevice(device)) {
            attributes =
                HidAttributes{ids->vendorId, ids->productId, VersionOfDeviceLocked(device)};
        }
    }
    udev_device_unref(device);
    return attributes;
}

std::optional<HidLocation> LinuxHidHost::PeekLocation(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (udev_ == nullptr) return std::nullopt;
    udev_device* device =
        udev_device_new_from_subsystem_sysname(udev_, "hidraw", SysnameOf(path).c_str());
    if (device == nullptr) return std::nullopt;
    std::optional<HidLocation> location;
    const char* node = udev_device_get_devnode(device);
    // The parent is owned by the child and goes with it.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (node != nullptr && path == node && usb != nullptr) {
        // The USB device's sysfs name is its port path: bus, then the hub ports ("1-2.3").
        const char* sysname = udev_device_get_sysname(usb);
        const char* serial = udev_device_get_sysattr_value(usb, "serial");
        location = HidLocation{sysname != nullptr ? std::string("usb:") + sysname : std::string(),
                               serial != nullptr ? serial : ""};
    }
    udev_device_unref(device);
    return location;
}

HidInterfaceInfo LinuxHidHost::DescribeInterface(const std::string& path) {
    std::lock_guard lock(mutex_);
    HidInterfaceInfo info;
    if (udev_ == nullptr) return info;
    udev_device* device =
        udev_device_new_from_subsystem_sysname(udev_, "hidraw", SysnameOf(path).c_str());
    if (device == nullptr) return info;
    // Only a device whose node is this path: a stale or foreign path names nothing.
    const char* node = udev_device_get_devnode(device);
    if (node != nullptr && path == node) {
        if (const auto ids = IdsOfDevice(device)) {
            info.vendorId = ids->vendorId;
            info.productId = ids->productId;
        }
        // The parents are owned by the child and go with it.
        udev_device* interface =
            udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface");
        if (interface != nullptr) {
            info.interfaceNumber =
                HexNumber(udev_device_get_sysattr_value(interface, "bInterfaceNumber"));
        }
        udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
        const char* product =
            usb != nullptr ? udev_device_get_sysattr_value(usb, "product") : nullptr;
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        // A device not on USB (Bluetooth, uhid) has only its HID name.
        if (product == nullptr && hid != nullptr) {
            product = udev_device_get_property_value(hid, "HID_NAME");
        }
        if (product != nullptr) info.productName = product;
        if (hid != nullptr) {
            const auto parse = linux_hid::ParseReportDescriptor(ReadReportDescriptor(hid));
            if (parse.ok()) info.keyboardOrMouse = parse.layout.keyboardOrMouse;
        }
    }
    udev_device_unref(device);
    return info;
}

int LinuxHidHost::EventDescriptor() {
    return epollFd_;
}

std::string LinuxHidHost::LiveDeviceNameLocked(udev_device* device, const std::string& node) {
    const auto ids = IdsOfDevice(device);
    return ids ? linux_hid::DeviceEventName(*ids, node) : std::string();
}

void LinuxHidHost::TakeUeventLocked(udev_device* device) {
    const char* action = udev_device_get_action(device);
    const char* nodeText = udev_device_get_devnode(device);
    if (action == nullptr || nodeText == nullptr) return;
    const std::string node = nodeText;
    // Taken from the event's own path, which a removal still carries when sysfs does not.
    const char* devpath = udev_device_get_devpath(device);
    const std::string owner =
        devpath != nullptr ? std::string(linux_hid::UsbDeviceOfDevpath(devpath)) : node;

    if (std::strcmp(action, "add") == 0) {
        std::string name = LiveDeviceNameLocked(device, node);
        if (name.empty()) return;
        knownNames_[node] = name;
        goneDevices_.erase(owner);
        const auto [present, arrived] = devices_.try_emplace(owner, PresentDevice{name, {}});
        present->second.nodes.insert(node);
        // A further interface of a device already announced: the arrival waits for it too.
        if (arrived) {
            pending_.push_back({DeviceEventKind::Arrival, std::move(name), owner,
                                std::chrono::steady_clock::now() + kArrivalGrace});
        }
    } else if (std::strcmp(action, "remove") == 0) {
        // sysfs no longer holds the device: only the event's own path and what was seen
        // earlier can tell which device it was.
        const auto ids = devpath != nullptr ? linux_hid::IdsFromDevpath(devpath) : std::nullopt;
        std::string name;
        if (ids) {
            name = linux_hid::DeviceEventName(*ids, node);
        } else if (auto known = knownNames_.find(node); known != knownNames_.end()) {
            name = known->second;
        }
        knownNames_.erase(node);
        if (auto present = devices_.find(owner); present != devices_.end()) {
            present->second.nodes.erase(node);
            // The device is still there as long as one of its interfaces is.
            if (!present->second.nodes.empty()) return;
            name = std::move(present->second.name);
            devices_.erase(present);
        } else if (!goneDevices_.insert(owner).second) {
            return;  // another node of a device whose removal went out already
        }
        // An arrival still waiting for its nodes will never see them open.
        std::erase_if(pending_, [&owner](const PendingEvent& event) {
            return event.kind == DeviceEventKind::Arrival && event.device == owner;
        });
        if (!name.empty()) {
            pending_.push_back({DeviceEventKind::Removal, std::move(name), owner, {}});
        }
    }
}

bool LinuxHidHost::DeviceUsableLocked(const std::string& device) const {
    const auto present = devices_.find(device);
    if (present == devices_.end()) return true;
    return std::all_of(present->second.nodes.begin(), present->second.nodes.end(), CanOpen);
}

std::vector<DeviceEvent> LinuxHidHost::TakeDeviceEvents() {
    std::lock_guard lock(mutex_);
    std::vector<DeviceEvent> events;
    if (monitor_ == nullptr) return events;

    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = ::read(timerFd_, &expirations, sizeof expirations);

    // The monitor's socket is non-blocking: this ends as soon as nothing more is queued.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        TakeUeventLocked(device);
        udev_device_unref(device);
    }

    // Events leave in the order they came; an arrival whose node is not usable yet holds back
    // everything behind it until it is, or until its grace time is over.
    const auto now = std::chrono::steady_clock::now();
    while (!pending_.empty()) {
        PendingEvent& front = pending_.front();
        if (front.kind == DeviceEventKind::Arrival && now < front.deadline &&
            !DeviceUsableLocked(front.device)) {
            break;
        }
        events.push_back({front.kind, std::move(front.name)});
        pending_.pop_front();
    }
    ArmRetryTimerLocked(!pending_.empty());
    return events;
}

void LinuxHidHost::ArmRetryTimerLocked(bool armed) {
    itimerspec expiry{};
    if (armed) {
        expiry.it_value.tv_nsec =
            std::chrono::duration_cast<std::chrono::nanoseconds>(kArrivalRetry).count();
    }
    ::timerfd_settime(timerFd_, 0, &expiry, nullptr);
}

}  // namespace tarsel
