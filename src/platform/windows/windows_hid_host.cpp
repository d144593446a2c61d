#include "platform/windows/windows_hid_host.h"

#include "platform/windows/win32_hid.h"
#include "platform/windows/windows_hid_port.h"

#include <dbt.h>

#include <algorithm>
#include <cwctype>

namespace tarsel {
namespace {

using windows_hid::Narrow;
using windows_hid::Widen;

constexpr const wchar_t* kWindowClass = L"tarsel-demo device notifications";

GUID HidInterfaceClass() {
    GUID guid;
    HidD_GetHidGuid(&guid);
    return guid;
}

// A device handle that closes itself.
class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (valid()) ::CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

HANDLE OpenInterface(const std::string& path, DWORD access, DWORD flags,
                     DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    return ::CreateFileW(Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags,
                         nullptr);
}

// The top-level collection's usage, asked of a handle of any access.
bool CollectionHeldBySystem(HANDLE device) {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(device, &preparsed)) return false;
    HIDP_CAPS caps{};
    const bool held = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS &&
                      windows_hid::IsHeldBySystem(caps.UsagePage, caps.Usage);
    HidD_FreePreparsedData(preparsed);
    return held;
}

std::string UpperCase(const std::wstring& name) {
    std::wstring upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) {
        return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    });
    return Narrow(upper);
}

std::string UpperCase(const std::string& name) {
    return UpperCase(Widen(name));
}

// The bus that enumerated a device node: its instance ID up to the first backslash ("USB").
std::string Enumerator(const std::string& instance) {
    return UpperCase(instance.substr(0, instance.find('\\')));
}

// A composite USB device has a node per interface ("USB\VID_…&PID_…&MI_01\…") between its own
// node and each interface's HID node.
bool IsInterfaceNode(const std::string& instance) {
    return UpperCase(instance).find("&MI_") != std::string::npos;
}

// The location path of a device on USB: one that runs through a USB root hub.
bool IsUsbLocation(const std::string& location) {
    return UpperCase(location).find("USBROOT(") != std::string::npos;
}

constexpr const char* kPortPrefix = "usb:";

LRESULT CALLBACK NotificationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        auto* host = reinterpret_cast<WindowsHidHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (host && header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
            host->Notify(
                wParam == DBT_DEVICEARRIVAL ? DeviceEventKind::Arrival : DeviceEventKind::Removal,
                device->dbcc_name);
        }
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowsHidHost::WindowsHidHost(std::unique_ptr<HidDeviceTree> tree) : tree_(std::move(tree)) {
    // What is present now, so that the first removal of a device already here is grouped too.
    for (const std::string& path : tree_->InterfacePaths())
        presentInterfaces_[UpperCase(path)] = EventKeyOf(path);
    if (pending_.Handle() == kNoEventHandle) return;
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready) return;
    notifications_ = std::thread([this, ready] { RunNotifications(ready); });
    // The window exists (or has failed) before the constructor returns, so that no arrival right
    // after it is missed.
    ::WaitForSingleObject(ready, INFINITE);
    ::CloseHandle(ready);
}

WindowsHidHost::~WindowsHidHost() {
    if (notifications_.joinable()) {
        if (threadId_ != 0) ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        notifications_.join();
    }
}

void WindowsHidHost::RunNotifications(void* ready) {
    threadId_ = ::GetCurrentThreadId();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotificationProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);  // fails harmlessly when a second host registers it again
    HWND window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance, nullptr);
    HDEVNOTIFY registration = nullptr;
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = HidInterfaceClass();
        registration = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    window_ = window;
    // The message queue exists once the thread has called a window function; PostThreadMessage
    // from the destructor reaches it from here on.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    ::SetEvent(ready);
    if (!window) return;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (registration) ::UnregisterDeviceNotification(registration);
    ::DestroyWindow(window);
}

void WindowsHidHost::Notify(DeviceEventKind kind, const std::wstring& interfacePath) {
    const std::string name = UpperCase(interfacePath);
    // Asked of the tree before the lock: the device is still there to be asked on an arrival.
    const std::string key =
        kind == DeviceEventKind::Arrival ? EventKeyOf(Narrow(interfacePath)) : std::string();
    std::lock_guard lock(mutex_);
    const auto sharesDevice = [this](const std::string& device) {
        return std::any_of(presentInterfaces_.begin(), presentInterfaces_.end(),
                           [&device](const auto& present) { return present.second == device; });
    };
    if (kind == DeviceEventKind::Arrival) {
        if (presentInterfaces_.count(name) != 0) return;  // announced twice
        const bool deviceHere = sharesDevice(key);
        presentInterfaces_[name] = key;
        if (deviceHere) return;  // a further interface of a device already announced
    } else {
        const auto present = presentInterfaces_.find(name);
        if (present != presentInterfaces_.end()) {
            const std::string device = present->second;
            presentInterfaces_.erase(present);
            if (sharesDevice(device)) return;  // the device still has another interface
        }
    }
    events_.push_back({kind, name});
    pending_.Raise();
}

std::string WindowsHidHost::UsbDeviceOf(const std::string& path) {
    const std::string hid = tree_->InstanceOfInterface(path);
    if (hid.empty()) return {};
    std::string device = tree_->ParentOf(hid);
    // Past a composite device's interface node to the device's own node, on the same bus.
    while (!device.empty() && IsInterfaceNode(device)) {
        const std::string parent = tree_->ParentOf(device);
        if (parent.empty() || Enumerator(parent) != Enumerator(device)) break;
        device = parent;
    }
    return device;
}

std::string WindowsHidHost::EventKeyOf(const std::string& path) {
    const std::string device = UsbDeviceOf(path);
    return device.empty() ? "interface:" + UpperCase(path) : "device:" + UpperCase(device);
}

std::optional<std::string> WindowsHidHost::PeekDevice(const std::string& path) {
    std::string device = UsbDeviceOf(path);
    if (device.empty()) return std::nullopt;
    return device;
}

std::optional<HidLocation> WindowsHidHost::PeekLocation(const std::string& path) {
    HidLocation location;
    const std::string device = UsbDeviceOf(path);
    if (!device.empty()) {
        const std::string where = tree_->LocationPathOf(device);
        if (IsUsbLocation(where)) location.port = kPortPrefix + where;
    }
    location.serial = tree_->SerialOfInterface(path);
    if (location.port.empty() && location.serial.empty()) return std::nullopt;
    return location;
}

bool WindowsHidHost::SameName(const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
}

std::vector<std::string> WindowsHidHost::EnumeratePaths() {
    return tree_->InterfacePaths();
}

OpenResult WindowsHidHost::Open(const std::string& path) {
    // Asked first with a handle that needs no access, which Windows grants for keyboards and
    // mice as well, so that they are told apart from a plain refusal.
    {
        OwnedHandle query(OpenInterface(path, 0, 0));
        if (!query.valid()) return {nullptr, windows_hid::OpenErrorOf(::GetLastError())};
        if (CollectionHeldBySystem(query.get())) return {nullptr, OpenError::HeldBySystem};
    }
    // Shared with nobody, so that no second user takes this one's replies: another program's
    // open (or a second one of ours) fails with a sharing violation, that is OpenError::InUse.
    // Handles that ask for no access, as the queries above, are still granted.
    OwnedHandle device(OpenInterface(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED, 0));
    if (!device.valid()) return {nullptr, windows_hid::OpenErrorOf(::GetLastError())};
    return {std::make_shared<WindowsHidPort>(device.release()), OpenError::None};
}

std::optional<HidAttributes> WindowsHidHost::PeekAttributes(const std::string& path) {
    OwnedHandle query(OpenInterface(path, 0, 0));
    if (!query.valid()) return std::nullopt;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(query.get(), &attributes)) return std::nullopt;
    return HidAttributes{attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
}

EventHandle WindowsHidHost::EventDescriptor() {
    return pending_.Handle();
}

std::vector<DeviceEvent> WindowsHidHost::TakeDeviceEvents() {
    std::lock_guard lock(mutex_);
    pending_.Clear();
    return std::exchange(events_, {});
}

}  // namespace tarsel
