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

HANDLE OpenInterface(const std::string& path, DWORD access, DWORD flags, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    return ::CreateFileW(Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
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

OpenError OpenErrorFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_BAD_DEVICE:
            return OpenError::NotFound;
        case ERROR_ACCESS_DENIED:
            return OpenError::AccessDenied;
        case ERROR_SHARING_VIOLATION:
            return OpenError::InUse;
        default:
            return OpenError::Other;
    }
}

std::string UpperCase(const std::wstring& name) {
    std::wstring upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
    return Narrow(upper);
}

LRESULT CALLBACK NotificationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        auto* host = reinterpret_cast<WindowsHidHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (host && header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
            host->Notify(wParam == DBT_DEVICEARRIVAL ? DeviceEventKind::Arrival : DeviceEventKind::Removal,
                         device->dbcc_name);
        }
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

WindowsHidHost::WindowsHidHost() {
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
    std::lock_guard lock(mutex_);
    events_.push_back({kind, UpperCase(interfacePath)});
    pending_.Raise();
}

std::vector<std::string> WindowsHidHost::EnumeratePaths() {
    std::vector<std::string> paths;
    GUID hidClass = HidInterfaceClass();
    HDEVINFO devices =
        ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    for (DWORD index = 0; ::SetupDiEnumDeviceInterfaces(devices, nullptr, &hidClass, index, &entry);
         ++index) {
        DWORD size = 0;
        ::SetupDiGetDeviceInterfaceDetailW(devices, &entry, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // The detail structure is variable-sized: its path runs past the declared array.
        std::vector<std::uint8_t> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!::SetupDiGetDeviceInterfaceDetailW(devices, &entry, detail, size, nullptr, nullptr)) {
            continue;
        }
        const std::size_t maxChars =
            (size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
        const std::wstring path(detail->DevicePath, wcsnlen(detail->DevicePath, maxChars));
        if (!path.empty()) paths.push_back(Narrow(path));
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return paths;
}

OpenResult WindowsHidHost::Open(const std::string& path) {
    // Asked first with a handle that needs no access, which Windows grants for keyboards and
    // mice as well, so that they are told apart from a plain refusal.
    {
        OwnedHandle query(OpenInterface(path, 0, 0));
        if (!query.valid()) return {nullptr, OpenErrorFrom(::GetLastError())};
        if (CollectionHeldBySystem(query.get())) return {nullptr, OpenError::HeldBySystem};
    }
    // Shared with nobody, so that no second user takes this one's replies: another program's
    // open (or a second one of ours) fails with a sharing violation, that is OpenError::InUse.
    // Handles that ask for no access, as the queries above, are still granted.
    OwnedHandle device(OpenInterface(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED, 0));
    if (!device.valid()) return {nullptr, OpenErrorFrom(::GetLastError())};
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

EventHandle WindowsHidHost::EventDescriptor() { return pending_.Handle(); }

std::vector<DeviceEvent> WindowsHidHost::TakeDeviceEvents() {
    std::lock_guard lock(mutex_);
    pending_.Clear();
    return std::exchange(events_, {});
}

}  // namespace tarsel
