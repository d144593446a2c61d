#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_host.h"

namespace tarsel {

// The machine's HID interfaces on Windows: SetupDi enumeration of the HID device interface class,
// CreateFile for opening, HidD/HidP for IDs and report lengths, and RegisterDeviceNotificationW
// on a message-only window (run by a thread of its own) for arrival and removal.
//
// Paths are the device interface paths (\\?\hid#vid_…&pid_…#…). Events come per HID interface,
// named by its path in upper case, which carries VID_XXXX and PID_XXXX.
class WindowsHidHost final : public HidHost {
public:
    // Never fails: without notifications the host still lists and opens, and reports no events.
    WindowsHidHost();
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

    // Called on the notification thread for each arrival or removal; public for the window
    // procedure only.
    void Notify(DeviceEventKind kind, const std::wstring& interfacePath);

private:
    void RunNotifications(void* ready);  // ready: an event HANDLE raised once the window exists

    std::mutex mutex_;
    std::vector<DeviceEvent> events_;
    EventFlag pending_;
    void* window_ = nullptr;  // HWND of the message-only window
    unsigned long threadId_ = 0;
    std::thread notifications_;
};

}  // namespace tarsel
