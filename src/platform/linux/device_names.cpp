/*
 * Turns the text the system gives for a HID device into vendor and product IDs, event names and
 * open errors, working on strings and error numbers alone. The parsers share small Take helpers
 * that consume a string_view from the front, so each format is checked strictly left to right and
 * one mismatch rejects the whole text. Path lookups walk upwards from the node, testing one
 * component at a time, and stop at the nearest HID device name.
 */
#include "platform/linux/device_names.h"

#include <cerrno>
#include <cstdio>

#include "platform/hex_digit.h"

namespace tarsel::linux_hid {
namespace {

// Exactly `digits` hex digits at the front of text, taken off it.
std::optional<std::uint32_t> TakeHex(std::string_view& text, std::size_t digits) {
    // On failure text is left as it was. Eight digits fill the 32-bit value; with more, the
    // leading ones would be shifted out.
    if (text.size() < digits) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    text.remove_prefix(digits);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// One path component of the form "BBBB:VVVV:PPPP.N+" (N+ one or more hex digits).
std::optional<DeviceIds> IdsFromHidDeviceName(std::string_view name) {
    if (!TakeHex(name, 4) || !TakeChar(name, ':')) return std::nullopt;
    const auto vendor = TakeHex(name, 4);
    if (!vendor || !TakeChar(name, ':')) return std::nullopt;
    const auto product = TakeHex(name, 4);
    // The name must go on after the dot: "0003:5131:2007." is refused, "0003:5131:2007.0004" gives
    // 0x5131 and 0x2007.
    if (!product || !TakeChar(name, '.') || name.empty()) return std::nullopt;
    for (char c : name) {
        if (HexDigitValue(c) < 0) return std::nullopt;
    }
    return DeviceIds{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Whether name is an interface of the USB device called device: "<device>:<config>.<interface>".
bool IsInterfaceOf(std::string_view name, std::string_view device) {
    // A prefix match alone is not enough: "1-2.3:1.0" also starts with "1-2", but the colon check
    // below refuses it.
    if (device.empty() || name.size() <= device.size() || name.substr(0, device.size()) != device) {
        return false;
    }
    name.remove_prefix(device.size());
    if (!TakeChar(name, ':')) return false;
    const std::size_t dot = name.find('.');
    // A second dot lands in the last part and fails the digit check.
    return dot != std::string_view::npos && AllDigits(name.substr(0, dot)) &&
           AllDigits(name.substr(dot + 1));
}

// The last component of a path and the path before it.
std::string_view LastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

std::string_view UsbDeviceOfDevpath(std::string_view devpath) {
    // Up to the nearest HID device, as for its IDs; above it the interface, above that the device.
    std::string_view hid = devpath;
    while (!hid.empty() && !IdsFromHidDeviceName(LastComponent(hid))) hid = Parent(hid);
    if (hid.empty()) return devpath;
    // For ".../1-2/1-2:1.0/0003:5131:2007.0004/hidraw/hidraw3" hid ends at the 0004 component,
    // interface at "1-2:1.0" and device at "1-2". The result is a view into devpath, so it must
    // not outlive the caller's string.
    const std::string_view interface = Parent(hid);
    const std::string_view device = Parent(interface);
    if (!IsInterfaceOf(LastComponent(interface), LastComponent(device))) return devpath;
    return device;
}

std::optional<DeviceIds> IdsFromDevpath(std::string_view devpath) {
    // The nearest HID device above the node is the one that owns it.
    while (!devpath.empty()) {
        const std::size_t slash = devpath.rfind('/');
        const std::string_view component =
            slash == std::string_view::npos ? devpath : devpath.substr(slash + 1);
        if (auto ids = IdsFromHidDeviceName(component)) return ids;
        // Without a slash the next substr would return the same text and the loop would never end.
        if (slash == std::string_view::npos) break;
        devpath = devpath.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<DeviceIds> IdsFromHidId(std::string_view hidId) {
    if (!TakeHex(hidId, 4) || !TakeChar(hidId, ':')) return std::nullopt;
    const auto vendor = TakeHex(hidId, 8);
    if (!vendor || !TakeChar(hidId, ':')) return std::nullopt;
    const auto product = TakeHex(hidId, 8);
    // Eight digits can exceed 16 bits, so larger values are refused rather than cut down by the
    // casts.
    if (!product || !hidId.empty() || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return DeviceIds{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

std::string DeviceEventName(DeviceIds ids, std::string_view node) {
    // The formatted text is always 22 characters plus the terminator; the node, whose length
    // varies, is appended to the string instead.
    char idsText[32];
    std::snprintf(idsText, sizeof idsText, "HID#VID_%04X&PID_%04X#",
                  static_cast<unsigned>(ids.vendorId), static_cast<unsigned>(ids.productId));
    std::string name = idsText;
    name.append(node);
    return name;
}

OpenError OpenErrorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return OpenError::AccessDenied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return OpenError::NotFound;
        default:
            return OpenError::Other;
    }
}

}  // namespace tarsel::linux_hid
