/*
 * Pins down how the Linux backend gets names, IDs and error kinds out of what the system hands it.
 * The cases are plain tables of input and expected result, so no device is needed. IDs come from a
 * device path or from the HID ID property and go through DeviceEventName into the event name,
 * while the owning USB device is found from the path alone.
 */
#include "platform/linux/device_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace tarsel::linux_hid {
namespace {

struct DevpathCase {
    const char* devpath;
    std::optional<std::string> name;  // the event name for node /dev/hidraw0, if any
};

// The refused paths each break one thing: no ID part at all, a vendor of five digits, no instance
// after the IDs, a dot with nothing behind it, and a G among the product's digits.
TEST(DeviceNames, NamesFromTheDevicePath) {
    const DevpathCase cases[] = {
        {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:5131:2007.0001/hidraw/hidraw0",
         "HID#VID_5131&PID_2007#/dev/hidraw0"},
        {"/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.1/0003:0483:572B.000A/hidraw/hidraw0",
         "HID#VID_0483&PID_572B#/dev/hidraw0"},
        // Lower-case digits in the path still give upper-case IDs in the name.
        {"/devices/virtual/misc/uhid/0003:0483:572b.000a/hidraw/hidraw0",
         "HID#VID_0483&PID_572B#/dev/hidraw0"},
        {"/devices/virtual/hidraw/hidraw0", std::nullopt},
        {"/devices/usb1/1-1/1-1:1.0/0003:51310:2007.0001/hidraw/hidraw0", std::nullopt},
        {"/devices/usb1/1-1/1-1:1.0/0003:5131:2007/hidraw/hidraw0", std::nullopt},
        {"/devices/usb1/1-1/1-1:1.0/0003:5131:2007./hidraw/hidraw0", std::nullopt},
        {"/devices/usb1/1-1/1-1:1.0/0003:5131:20G7.0001/hidraw/hidraw0", std::nullopt},
        {"", std::nullopt},
    };
    for (const DevpathCase& c : cases) {
        const auto ids = IdsFromDevpath(c.devpath);
        // Stops at a mismatch, so that c.name is known to hold a value wherever ids does.
        ASSERT_EQ(ids.has_value(), c.name.has_value()) << c.devpath;
        if (ids) {
            EXPECT_EQ(DeviceEventName(*ids, "/dev/hidraw0"), *c.name) << c.devpath;
        }
    }
}

// The interface directory and what lies below it are cut off: 1-2:1.0 and 1-2:1.1 both lead to
// 1-2. The cut needs an interface directory that starts with its parent's name and has both
// numbers after the colon. So 1-2:1.0 under 1-3, and 1-2:1 without an interface number, leave the
// path whole.
TEST(DeviceNames, EveryInterfaceOfAUsbDeviceBelongsToThatDevice) {
    const std::pair<const char*, const char*> cases[] = {
        {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:5131:2007.0001/hidraw/hidraw3",
         "/devices/pci0000:00/0000:00:14.0/usb1/1-2"},
        {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:5131:2007.0002/hidraw/hidraw4",
         "/devices/pci0000:00/0000:00:14.0/usb1/1-2"},
        // Behind a hub.
        {"/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1.4/3-1.4:1.0/0003:0483:572B.000A/hidraw/"
         "hidraw0",
         "/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1.4"},
        // Not on USB, or not laid out as a USB interface: the node is a device of its own.
        {"/devices/virtual/misc/uhid/0005:046D:B33D.0007/hidraw/hidraw2",
         "/devices/virtual/misc/uhid/0005:046D:B33D.0007/hidraw/hidraw2"},
        {"/devices/virtual/odd-hid/hidraw/hidraw9", "/devices/virtual/odd-hid/hidraw/hidraw9"},
        {"/devices/usb1/1-3/1-2:1.0/0003:5131:2007.0001/hidraw/hidraw3",
         "/devices/usb1/1-3/1-2:1.0/0003:5131:2007.0001/hidraw/hidraw3"},
        {"/devices/usb1/1-2/1-2:1/0003:5131:2007.0001/hidraw/hidraw3",
         "/devices/usb1/1-2/1-2:1/0003:5131:2007.0001/hidraw/hidraw3"},
        {"", ""},
    };
    for (const auto& [devpath, device] : cases) {
        EXPECT_EQ(UsbDeviceOfDevpath(devpath), device) << devpath;
    }
}

// Here each ID has eight digits, of which the name shows the last four, in upper case. The refused
// texts hold a vendor above 16 bits (00015131), IDs of four digits, a trailing character, no
// product, and nothing at all.
TEST(DeviceNames, NamesFromTheHidIdProperty) {
    const auto reader = IdsFromHidId("0003:00005131:00002007");
    ASSERT_TRUE(reader);
    EXPECT_EQ(DeviceEventName(*reader, "/dev/hidraw12"), "HID#VID_5131&PID_2007#/dev/hidraw12");
    const auto other = IdsFromHidId("0003:00000483:0000572b");
    ASSERT_TRUE(other);
    EXPECT_EQ(DeviceEventName(*other, "/dev/hidraw1"), "HID#VID_0483&PID_572B#/dev/hidraw1");

    for (const char* bad : {"0003:00015131:00002007", "0003:5131:2007", "0003:00005131:00002007x",
                            "0003:00005131", ""}) {
        EXPECT_FALSE(IdsFromHidId(bad)) << bad;
    }
}

// A busy node and an I/O error stay Other: neither means that access was denied or that the device
// is gone.
TEST(DeviceNames, OpenErrorsFromErrno) {
    const std::pair<int, OpenError> cases[] = {
        {EACCES, OpenError::AccessDenied}, {EPERM, OpenError::AccessDenied},
        {ENOENT, OpenError::NotFound},     {ENODEV, OpenError::NotFound},
        {ENXIO, OpenError::NotFound},      {EBUSY, OpenError::Other},
        {EIO, OpenError::Other},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(OpenErrorFromErrno(error), expected) << error;
    }
}

}  // namespace
}  // namespace tarsel::linux_hid
