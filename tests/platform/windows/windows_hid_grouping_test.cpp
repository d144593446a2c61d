// The Windows host's view of USB devices, through a stand-in device tree: wine's HID bus shows
// every interface as a device of its own, so a reader with a keyboard and a command interface
// under one USB device (as a reader in keyboard mode is) is presented here as Windows shows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/windows/windows_hid_host.h"

namespace tarsel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Interface paths, the HID nodes behind them and their parents, as Windows names them.
constexpr const char* kReaderKeyboard =
    "\\\\?\\hid#vid_5131&pid_2007&mi_00#8&2f0c7d4&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr const char* kReaderCommand =
    "\\\\?\\hid#vid_5131&pid_2007&mi_01#8&1a1b2c3&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr const char* kOtherReader =
    "\\\\?\\hid#vid_0483&pid_572b#7&3c4d5e6&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr const char* kBluetoothThing =
    "\\\\?\\hid#{00001124-0000-1000-8000-00805f9b34fb}_vid&0002046d_pid&b342#9&1&0&0000#{4d1e55b2-"
    "f16f-11cf-88cb-001111000030}";
constexpr const char* kReaderDevice = "USB\\VID_5131&PID_2007\\SN7";
constexpr const char* kOtherDevice = "USB\\VID_0483&PID_572B\\6&11&0&4";

class FakeTree final : public HidDeviceTree {
  public:
    FakeTree() {
        // A composite reader: each interface has a node of its own under the USB device.
        Add(kReaderKeyboard, "HID\\VID_5131&PID_2007&MI_00\\8&2F0C7D4&0&0000",
            "USB\\VID_5131&PID_2007&MI_00\\7&A&0&0000");
        Add(kReaderCommand, "HID\\VID_5131&PID_2007&MI_01\\8&1A1B2C3&0&0000",
            "USB\\VID_5131&PID_2007&MI_01\\7&A&0&0001");
        parents["USB\\VID_5131&PID_2007&MI_00\\7&A&0&0000"] = kReaderDevice;
        parents["USB\\VID_5131&PID_2007&MI_01\\7&A&0&0001"] = kReaderDevice;
        parents[kReaderDevice] = "USB\\ROOT_HUB30\\4&1&0&0";
        locations[kReaderDevice] = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)";
        serials[kReaderKeyboard] = "SN7";
        serials[kReaderCommand] = "SN7";
        // A single-interface reader: its HID node sits right under the USB device.
        Add(kOtherReader, "HID\\VID_0483&PID_572B\\7&3C4D5E6&0&0000", kOtherDevice);
        parents[kOtherDevice] = "USB\\ROOT_HUB30\\4&1&0&0";
        locations[kOtherDevice] = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)";
        // Not on USB: no port.
        Add(kBluetoothThing,
            "HID\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002046D_PID&B342\\9&1&0&0000",
            "BTHENUM\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002046D_PID&B342\\8&1");
        locations["BTHENUM\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002046D_PID&B342\\8&1"] =
            "BTH(1)";
    }

    void Add(const std::string& path, const std::string& hid, const std::string& parent) {
        present.push_back(path);
        instances[path] = hid;
        parents[hid] = parent;
    }
    // The system forgets an unplugged interface at once.
    void Unplug(const std::string& path) {
        present.erase(std::remove(present.begin(), present.end(), path), present.end());
        instances.erase(path);
    }

    std::vector<std::string> InterfacePaths() override { return present; }
    std::string InstanceOfInterface(const std::string& path) override {
        return Find(instances, path);
    }
    std::string ParentOf(const std::string& instance) override { return Find(parents, instance); }
    std::string LocationPathOf(const std::string& instance) override {
        return Find(locations, instance);
    }
    std::string SerialOfInterface(const std::string& path) override { return Find(serials, path); }

    std::vector<std::string> present;
    std::map<std::string, std::string> instances, parents, locations, serials;

  private:
    static std::string Find(const std::map<std::string, std::string>& in, const std::string& key) {
        const auto it = in.find(key);
        return it == in.end() ? std::string() : it->second;
    }
};

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST(WindowsHidGrouping, InterfacesOfOneUsbDeviceShareItsDevicePortAndSerial) {
    WindowsHidHost host(std::make_unique<FakeTree>());
    EXPECT_THAT(host.EnumeratePaths(),
                ElementsAre(kReaderKeyboard, kReaderCommand, kOtherReader, kBluetoothThing));

    EXPECT_EQ(host.PeekDevice(kReaderKeyboard), std::optional<std::string>(kReaderDevice));
    EXPECT_EQ(host.PeekDevice(kReaderCommand), std::optional<std::string>(kReaderDevice));
    EXPECT_EQ(host.PeekDevice(kOtherReader), std::optional<std::string>(kOtherDevice));
    EXPECT_FALSE(host.PeekDevice("\\\\?\\hid#gone").has_value());

    const struct {
        const char* path;
        const char* port;
        const char* serial;
    } cases[] = {
        {kReaderKeyboard, "usb:PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", "SN7"},
        {kReaderCommand, "usb:PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", "SN7"},
        {kOtherReader, "usb:PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<HidLocation> location = host.PeekLocation(c.path);
        ASSERT_TRUE(location.has_value());
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->serial, c.serial);
    }
    // Neither a port nor a serial: nothing to tell.
    EXPECT_FALSE(host.PeekLocation(kBluetoothThing).has_value());
}

TEST(WindowsHidGrouping, OneArrivalAndOneRemovalPerUsbDevice) {
    auto owned = std::make_unique<FakeTree>();
    FakeTree& tree = *owned;
    WindowsHidHost host(std::move(owned));

    // Unplugging the composite reader removes both its interfaces, one notification each.
    tree.Unplug(kReaderKeyboard);
    host.Notify(DeviceEventKind::Removal, Wide(kReaderKeyboard));
    EXPECT_TRUE(host.TakeDeviceEvents().empty()) << "the command interface is still there";
    tree.Unplug(kReaderCommand);
    host.Notify(DeviceEventKind::Removal, Wide(kReaderCommand));
    std::vector<DeviceEvent> events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Removal);
    EXPECT_THAT(events[0].name, HasSubstr("VID_5131&PID_2007"));

    // Plugged in again: two interfaces arrive, one arrival is told.
    tree.Add(kReaderKeyboard, "HID\\VID_5131&PID_2007&MI_00\\8&2F0C7D4&0&0000",
             "USB\\VID_5131&PID_2007&MI_00\\7&A&0&0000");
    host.Notify(DeviceEventKind::Arrival, Wide(kReaderKeyboard));
    tree.Add(kReaderCommand, "HID\\VID_5131&PID_2007&MI_01\\8&1A1B2C3&0&0000",
             "USB\\VID_5131&PID_2007&MI_01\\7&A&0&0001");
    host.Notify(DeviceEventKind::Arrival, Wide(kReaderCommand));
    host.Notify(DeviceEventKind::Arrival, Wide(kReaderCommand));  // told twice by the system
    events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Arrival);
    EXPECT_THAT(events[0].name, HasSubstr("VID_5131&PID_2007"));

    // The single-interface reader: one event each way, named in upper case.
    tree.Unplug(kOtherReader);
    host.Notify(DeviceEventKind::Removal, Wide(kOtherReader));
    events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Removal);
    EXPECT_THAT(events[0].name, HasSubstr("VID_0483&PID_572B"));

    // An interface the tree cannot place is a device of its own.
    host.Notify(DeviceEventKind::Arrival, L"\\\\?\\hid#vid_1234&pid_5678#1&2&3#{guid}");
    host.Notify(DeviceEventKind::Removal, L"\\\\?\\hid#vid_1234&pid_5678#1&2&3#{guid}");
    events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Arrival);
    EXPECT_EQ(events[1].kind, DeviceEventKind::Removal);
}

TEST(WindowsHidGrouping, NamesIgnoreCaseAsWindowsDoes) {
    WindowsHidHost host(std::make_unique<FakeTree>());
    EXPECT_TRUE(host.SameName(kReaderCommand,
                              "\\\\?\\HID#VID_5131&PID_2007&MI_01#8&1A1B2C3&0&0000#{4D1E55B2-F16F-"
                              "11CF-88CB-001111000030}"));
    EXPECT_TRUE(host.SameName("usb:PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)",
                              "USB:pciroot(0)#pci(1400)#usbroot(0)#usb(4)"));
    EXPECT_FALSE(host.SameName(kReaderCommand, kReaderKeyboard));
}

}  // namespace
}  // namespace tarsel
