#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarsel {

// What the Windows HID host asks of the system's device tree, in one small seam so that a test
// can present what wine's HID bus cannot: several HID interfaces under one USB device. Names are
// UTF-8. The system's tree (MakeSystemHidDeviceTree) asks SetupDi, cfgmgr32 and the HID class
// driver.
class HidDeviceTree {
  public:
    virtual ~HidDeviceTree() = default;

    // The device interface paths of the present HID interfaces, in enumeration order.
    virtual std::vector<std::string> InterfacePaths() = 0;
    // The instance ID of the device node behind an interface path ("HID\VID_…\…"); empty when
    // the interface is gone or the system cannot tell.
    virtual std::string InstanceOfInterface(const std::string& interfacePath) = 0;
    // The instance ID of a device node's parent; empty at the top or when it cannot be told.
    virtual std::string ParentOf(const std::string& instance) = 0;
    // The first of a device node's location paths ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)");
    // empty when it has none.
    virtual std::string LocationPathOf(const std::string& instance) = 0;
    // The serial number the device gives through an interface (its USB serial string); empty
    // when it gives none.
    virtual std::string SerialOfInterface(const std::string& interfacePath) = 0;
};

std::unique_ptr<HidDeviceTree> MakeSystemHidDeviceTree();

}  // namespace tarsel
