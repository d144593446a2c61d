#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hid_host.h"

namespace tarsel::linux_hid {

struct DeviceIds {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// The IDs carried by a hidraw device's sysfs path. The kernel names every HID device
// "BBBB:VVVV:PPPP.NNNN" (bus, vendor, product, instance in hex) and the hidraw node sits below
// it, so the IDs can be read even after the device left sysfs, as on removal.
std::optional<DeviceIds> IdsFromDevpath(std::string_view devpath);

// The devpath of the USB device that a hidraw node belongs to: the parent of the USB interface
// ("1-2:1.0") that holds the node's HID device, so that every interface of one reader names the
// same device. A node not on a USB interface (Bluetooth, uhid) is a device of its own: its
// devpath comes back unchanged. Needs nothing but the path, so it also works on removal.
std::string_view UsbDeviceOfDevpath(std::string_view devpath);

// The IDs of a HID device's HID_ID property, "BBBB:VVVVVVVV:PPPPPPPP".
std::optional<DeviceIds> IdsFromHidId(std::string_view hidId);

// The name a hot-plug event carries: "HID#VID_5131&PID_2007#/dev/hidraw3". The IDs are four
// upper-case hex digits each, as in the USB device names the connection logic looks for.
std::string DeviceEventName(DeviceIds ids, std::string_view node);

// How an open() failure is reported to the link.
OpenError OpenErrorFromErrno(int error);

}  // namespace tarsel::linux_hid
