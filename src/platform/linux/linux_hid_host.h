#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/hid_host.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace tarsel {

// The machine's hidraw interfaces, found through libudev, and their hot-plug events from a udev
// monitor.
//
// Events are per USB device, not per interface: a reader with two HID interfaces (two hidraw
// nodes) is one arrival when it is plugged in and one removal when it leaves, named after the
// node seen first. A device not on USB counts each node as a device of its own.
//
// An arrival is reported only once the device's nodes can be opened for reading and writing
// (udev may still be applying the access rule when the event comes), or once kArrivalGrace has
// passed, so that a node that never becomes usable still shows up. Until then the arrival, and
// every event after it, waits; a timer behind EventDescriptor() brings the caller back to look
// again. A removal is named from the uevent alone, since the device has left sysfs by then; it is
// reported when the device's last node has gone.
class LinuxHidHost final : public HidHost {
  public:
    static constexpr std::chrono::milliseconds kArrivalGrace{1000};
    static constexpr std::chrono::milliseconds kArrivalRetry{20};

    // Never fails: without udev the host lists nothing and reports no events.
    LinuxHidHost();
    ~LinuxHidHost() override;
    LinuxHidHost(const LinuxHidHost&) = delete;
    LinuxHidHost& operator=(const LinuxHidHost&) = delete;

    // /dev/hidrawN nodes in udev's enumeration order.
    std::vector<std::string> EnumeratePaths() override;
    // Opens read-write, non-blocking. Denied permission becomes OpenError::AccessDenied, a
    // missing node or device OpenError::NotFound, and a keyboard, keypad or mouse interface
    // (told by its report descriptor) OpenError::HeldBySystem. The port holds an exclusive
    // flock() on the node; a node locked by another open is OpenError::InUse.
    OpenResult Open(const std::string& path) override;
    int EventDescriptor() override;
    std::vector<DeviceEvent> TakeDeviceEvents() override;
    // From udev (the HID device's name or HID_ID, the USB device's bcdDevice): needs no access
    // to the node itself.
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override;
    // From udev: the USB device's port path and its serial attribute. nullopt for a node that
    // is not on USB.
    std::optional<HidLocation> PeekLocation(const std::string& path) override;
    // From udev and sysfs, without opening the node: the IDs as above, the USB interface's
    // bInterfaceNumber, the USB product string (else the HID device's name), and whether the
    // report descriptor in sysfs declares a keyboard, keypad or mouse.
    HidInterfaceInfo DescribeInterface(const std::string& path) override;

  private:
    struct PendingEvent {
        DeviceEventKind kind;
        std::string name;
        std::string device;  // the key of devices_
        std::chrono::steady_clock::time_point deadline;
    };

    // A device seen arriving, with its nodes present now.
    struct PresentDevice {
        std::string name;  // the name its arrival carried
        std::set<std::string> nodes;
    };

    std::string LiveDeviceNameLocked(udev_device* device, const std::string& node);
    std::uint16_t VersionOfDeviceLocked(udev_device* device);
    void TakeUeventLocked(udev_device* device);
    bool DeviceUsableLocked(const std::string& device) const;
    std::uint16_t VersionOfNodeLocked(const std::string& path);
    void ArmRetryTimerLocked(bool armed);

    std::mutex mutex_;  // libudev objects are not thread-safe
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int epollFd_ = -1;  // the monitor and the retry timer, as one descriptor to wait on
    int timerFd_ = -1;
    std::deque<PendingEvent> pending_;
    // Names of the nodes seen present, for a removal whose path does not tell the IDs.
    std::map<std::string, std::string> knownNames_;
    // Devices by their devpath (a USB device's, else the node's own), from their arrival until
    // their last node has gone.
    std::map<std::string, PresentDevice> devices_;
    // Devices present before this host watched, whose removal has been reported at their first
    // node to go: the other nodes of the same device report nothing more.
    std::set<std::string> goneDevices_;
};

}  // namespace tarsel
