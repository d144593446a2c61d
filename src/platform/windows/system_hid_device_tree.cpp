// The system's device tree for the Windows HID host: SetupDi for the HID interfaces and the node
// behind each, cfgmgr32 for parents and location paths, the HID class driver for serials.
#include "platform/windows/hid_device_tree.h"
#include "platform/windows/win32_hid.h"

#include <cfgmgr32.h>

#include <cstdint>
#include <vector>

namespace tarsel {
namespace {

using windows_hid::Narrow;
using windows_hid::Widen;

// Device instance IDs are at most this long (MAX_DEVICE_ID_LEN), the terminating zero included.
constexpr ULONG kInstanceIdChars = MAX_DEVICE_ID_LEN + 1;
// A serial string is at most 126 UTF-16 characters (a USB string descriptor's 254 bytes).
constexpr ULONG kSerialBytes = 256;

GUID HidInterfaceClass() {
    GUID guid;
    HidD_GetHidGuid(&guid);
    return guid;
}

// The text of a zero-terminated wide buffer, never read past its end.
std::wstring Terminated(const wchar_t* text, std::size_t capacity) {
    return std::wstring(text, wcsnlen(text, capacity));
}

std::string InstanceIdOf(DEVINST node) {
    wchar_t id[kInstanceIdChars] = {};
    if (::CM_Get_Device_IDW(node, id, kInstanceIdChars - 1, 0) != CR_SUCCESS) return {};
    return Narrow(Terminated(id, kInstanceIdChars));
}

bool Locate(const std::string& instance, DEVINST& node) {
    std::wstring id = Widen(instance);
    if (id.empty()) return false;
    return ::CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS;
}

std::wstring DevicePathOf(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA& entry,
                          SP_DEVINFO_DATA* node) {
    DWORD size = 0;
    ::SetupDiGetDeviceInterfaceDetailW(devices, &entry, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return {};
    // The detail structure is variable-sized: its path runs past the declared array.
    std::vector<std::uint8_t> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(devices, &entry, detail, size, nullptr, node))
        return {};
    const std::size_t maxChars =
        (size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
    return Terminated(detail->DevicePath, maxChars);
}

class SystemHidDeviceTree final : public HidDeviceTree {
  public:
    std::vector<std::string> InterfacePaths() override {
        std::vector<std::string> paths;
        GUID hidClass = HidInterfaceClass();
        HDEVINFO devices = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (devices == INVALID_HANDLE_VALUE) return paths;
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof entry;
        for (DWORD index = 0;
             ::SetupDiEnumDeviceInterfaces(devices, nullptr, &hidClass, index, &entry); ++index) {
            const std::wstring path = DevicePathOf(devices, entry, nullptr);
            if (!path.empty()) paths.push_back(Narrow(path));
        }
        ::SetupDiDestroyDeviceInfoList(devices);
        return paths;
    }

    std::string InstanceOfInterface(const std::string& interfacePath) override {
        HDEVINFO devices = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
        if (devices == INVALID_HANDLE_VALUE) return {};
        std::string instance;
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof entry;
        if (::SetupDiOpenDeviceInterfaceW(devices, Widen(interfacePath).c_str(), 0, &entry)) {
            SP_DEVINFO_DATA node{};
            node.cbSize = sizeof node;
            if (!DevicePathOf(devices, entry, &node).empty()) instance = InstanceIdOf(node.DevInst);
        }
        ::SetupDiDestroyDeviceInfoList(devices);
        return instance;
    }

    std::string ParentOf(const std::string& instance) override {
        DEVINST node = 0;
        DEVINST parent = 0;
        if (!Locate(instance, node) || ::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return {};
        return InstanceIdOf(parent);
    }

    std::string LocationPathOf(const std::string& instance) override {
        DEVINST node = 0;
        if (!Locate(instance, node)) return {};
        ULONG type = 0;
        ULONG bytes = 0;
        if (::CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_PATHS, &type, nullptr, &bytes,
                                                0) != CR_BUFFER_SMALL ||
            bytes < sizeof(wchar_t)) {
            return {};
        }
        // One more character than asked for, so that the first string ends inside the buffer
        // whatever the system wrote.
        std::vector<wchar_t> paths(bytes / sizeof(wchar_t) + 1, L'\0');
        if (::CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_PATHS, &type, paths.data(),
                                                &bytes, 0) != CR_SUCCESS ||
            type != REG_MULTI_SZ) {
            return {};
        }
        return Narrow(Terminated(paths.data(), paths.size()));
    }

    std::string SerialOfInterface(const std::string& interfacePath) override {
        // A handle without read or write access, which Windows grants for any HID interface.
        const HANDLE device =
            ::CreateFileW(Widen(interfacePath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) return {};
        wchar_t serial[kSerialBytes / sizeof(wchar_t) + 1] = {};
        const bool given = HidD_GetSerialNumberString(device, serial, kSerialBytes);
        ::CloseHandle(device);
        if (!given) return {};
        return Narrow(Terminated(serial, kSerialBytes / sizeof(wchar_t)));
    }
};

}  // namespace

std::unique_ptr<HidDeviceTree> MakeSystemHidDeviceTree() {
    return std::make_unique<SystemHidDeviceTree>();
}

}  // namespace tarsel
