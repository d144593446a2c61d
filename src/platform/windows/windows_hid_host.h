#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_host.h"
#include "platform/windows/hid_device_tree.h"

namespace tarsel {

// The machine's HID interfaces on Windows: SetupDi enumeration of the HID device interface class,
// CreateFile for opening, HidD/HidP for IDs and report lengths, and RegisterDeviceNotificationW
// on a message-only window (run by a thread of its own) for arrival and removal.
//
// Paths are the device interface paths (\\?\hid#vid_…&pid_…#…). One USB device shows one HID
// interface per top-level collection (a reader in keyboard mode: a keyboard and its command
// interface); they are grouped by the USB device's node in the device tree (the parent of the HID
// node, past a composite device's per-interface node), which also gives the port (its location
// path) and the serial. Events come per USB device, as on Linux: an arrival when its first
// interface appears and a removal when its last one goes, named by that interface's path in
// upper case, which carries VID_XXXX and PID_XXXX.
class WindowsHidHost final : public HidHost {
  public:
    // Never fails: without notifications the host still lists and opens, and reports no events.
    // tree is where the interfaces and their devices are looked up; tests give a stand-in.
    explicit WindowsHidHost(std::unique_ptr<HidDeviceTree> tree = MakeSystemHidDeviceTree());
    ~WindowsHidHost() override;
    WindowsHidHost(const WindowsHidHost&) = delete;
    WindowsHidHost& operator=(const WindowsHidHost&) = delete;

    std::vector<std::string> EnumeratePaths() override;
    // Opens for overlapped reading and writing, shared with other openers. A keyboard, keypad or
    // mouse collection is refused as OpenError::HeldBySystem (Windows keeps them for its own
    // input and denies the open anyway); a sharing violation (another program opened it for
    // itself) is OpenError::InUse.
    OpenResult Open(const std::string& path) override;
    EventHandle EventDescriptor() override;
    std::vector<DeviceEvent> TakeDeviceEvents() override;
    // HidD_GetAttributes on a handle opened without read or write access, which Windows allows
    // for keyboards and mice too.
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override;
    // The USB device's location path as "usb:PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)"
    // (empty when the device is not on USB or has none) and its serial.
    std::optional<HidLocation> PeekLocation(const std::string& path) override;
    // The USB device's instance ID ("USB\VID_5131&PID_2007\SN123").
    std::optional<std::string> PeekDevice(const std::string& path) override;
    // Windows ignores case in device paths.
    bool SameName(const std::string& a, const std::string& b) override;

    // Called on the notification thread for each arrival or removal; public for the window
    // procedure only.
    void Notify(DeviceEventKind kind, const std::wstring& interfacePath);

  private:
    void RunNotifications(void* ready);  // ready: an event HANDLE raised once the window exists
    // The USB device's instance ID, or empty when the tree cannot tell.
    std::string UsbDeviceOf(const std::string& path);
    // What groups an interface's events: its USB device, else the interface itself.
    std::string EventKeyOf(const std::string& path);

    std::unique_ptr<HidDeviceTree> tree_;
    std::mutex mutex_;
    // Every interface known to be present (by its path in upper case) and its event key, so
    // that a removal, when the system can no longer tell the device, is still grouped.
    std::map<std::string, std::string> presentInterfaces_;
    std::vector<DeviceEvent> events_;
    EventFlag pending_;
    void* window_ = nullptr;  // HWND of the message-only window
    unsigned long threadId_ = 0;
    std::thread notifications_;
};

}  // namespace tarsel
