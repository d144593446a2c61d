#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/event_handle.h"

namespace tarsel {

// What an open HID interface offers for the report exchange. Lengths include the report-ID byte.
struct HidCaps {
    int inputReportLength = 0;
    int outputReportLength = 0;
    // True when the device takes unnumbered output reports (report ID 0) of outputReportLength
    // bytes. A device with numbered reports, or without such an output report, must be refused
    // before anything is written to it.
    bool outputLayoutMatches = false;
};

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t version = 0;
};

enum class IoStatus {
    Ok,
    TimedOut,
    Cancelled,  // the read's cancel token was raised
    Failed,     // the device failed or went away (unplugged); no point in waiting
};

struct ReadResult {
    IoStatus status = IoStatus::Failed;
    std::size_t length = 0;  // bytes placed in the buffer, report-ID byte included
};

// One open HID interface. Reports cross this interface with byte 0 as the report ID (0), in both
// directions, whatever the operating system does with that byte.
//
// Thread rules: one thread exchanges reports at a time; Close() and a cancel token's Cancel() may
// come from another thread while a read blocks, and both end that read promptly. After Close()
// every call fails at once; the underlying OS resource is released only when no call is in flight.
class HidPort {
  public:
    virtual ~HidPort() = default;

    // nullopt when the device's capabilities cannot be read.
    virtual std::optional<HidCaps> Capabilities() = 0;
    // nullopt when the attributes cannot be read.
    virtual std::optional<HidAttributes> Attributes() = 0;

    virtual IoStatus WriteReport(std::span<const std::uint8_t> report,
                                 std::chrono::milliseconds timeout) = 0;

    // Reads one input report into buffer. A report longer than the buffer is cut to its size.
    // cancel may be null; when given and raised (also before the call), the read returns
    // IoStatus::Cancelled without consuming a report.
    virtual ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                  CancelToken* cancel = nullptr) = 0;

    virtual void Close() = 0;
};

enum class OpenError {
    None,
    NotFound,
    AccessDenied,  // the node exists but this user may not open it for reading and writing
    HeldBySystem,  // a keyboard or mouse interface, which the system keeps for its own input
    InUse,         // another program (or another open of this one) has the reader for itself
    Other,
};

struct OpenResult {
    std::shared_ptr<HidPort> port;  // null on failure
    OpenError error = OpenError::None;
};

// Where an interface sits, for naming a reader by something steadier than its node.
struct HidLocation {
    std::string port;    // the USB port path with a "usb:" prefix ("usb:1-2.3"); empty if unknown
    std::string serial;  // the USB device's serial number; empty when it has none
};

// What a present interface is, for a person choosing among several interfaces of one device.
// Every part is optional: a host tells what the system knows.
struct HidInterfaceInfo {
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    // The USB interface number (bInterfaceNumber); none for an interface not on USB.
    std::optional<int> interfaceNumber;
    // The product name the device gives (its USB product string); empty when it gives none.
    std::string productName;
    // Whether the interface serves a keyboard, keypad or mouse (a reader's keyboard-mode
    // interface, say), as its report descriptor declares.
    std::optional<bool> keyboardOrMouse;
};

enum class DeviceEventKind { Arrival, Removal };

struct DeviceEvent {
    DeviceEventKind kind = DeviceEventKind::Arrival;
    // Carries "VID_XXXX" and "PID_XXXX" with upper-case hex digits, as USB device names do.
    std::string name;
};

// The machine's HID services: which interfaces exist, opening them, and hot-plug events.
class HidHost {
  public:
    virtual ~HidHost() = default;

    // Paths of the present HID interfaces, in enumeration order.
    virtual std::vector<std::string> EnumeratePaths() = 0;

    // Opens a path for reading and writing. The open port holds the interface for itself (an
    // advisory lock where the system has one): a second open of the same interface, from this
    // program or another, fails with OpenError::InUse until the port is closed, so that no two
    // users take each other's replies. A host without such a lock (the virtual reader's) lets
    // every open through.
    virtual OpenResult Open(const std::string& path) = 0;

    // Signalled while device events are pending: a descriptor for poll() or a QSocketNotifier on
    // Linux, an event handle for WaitForSingleObject() or a QWinEventNotifier on Windows;
    // kNoEventHandle when this host reports no events.
    virtual EventHandle EventDescriptor() = 0;

    // Takes the pending device events, oldest first. Never blocks.
    virtual std::vector<DeviceEvent> TakeDeviceEvents() = 0;

    // The IDs of a present interface, read without opening it, so that a reader this user may
    // not open can still be named (and the user told why it is not found). nullopt when the host
    // cannot tell; hosts that cannot look without opening keep this default.
    virtual std::optional<HidAttributes> PeekAttributes(const std::string& path) {
        static_cast<void>(path);
        return std::nullopt;
    }

    // The USB port path and serial of a present interface, read without opening it. nullopt
    // when the host cannot tell; interfaces of one USB device share the port path.
    virtual std::optional<HidLocation> PeekLocation(const std::string& path) {
        static_cast<void>(path);
        return std::nullopt;
    }

    // The USB device a present interface belongs to, as a text that every interface of that
    // device shares and no other device has (Windows: the USB device's instance ID). nullopt
    // when the host cannot tell; then the port path, where known, groups the interfaces.
    virtual std::optional<std::string> PeekDevice(const std::string& path) {
        static_cast<void>(path);
        return std::nullopt;
    }

    // Whether two names (interface paths, ports) given by a person or by the system name the
    // same thing. Exact by default; a host whose system ignores case in device names (Windows)
    // ignores it here too.
    virtual bool SameName(const std::string& a, const std::string& b) { return a == b; }

    // What a present interface is, read without opening it. This default knows the IDs only
    // (from PeekAttributes); hosts that can tell more override it.
    virtual HidInterfaceInfo DescribeInterface(const std::string& path) {
        HidInterfaceInfo info;
        if (const auto attributes = PeekAttributes(path)) {
            info.vendorId = attributes->vendorId;
            info.productId = attributes->productId;
        }
        return info;
    }
};

// Shares ownership of one open HidPort; an empty handle means that no reader is open. A worker
// that still holds a copy after the reader was closed sees failing calls, never a reused
// descriptor.
class DeviceHandle {
  public:
    DeviceHandle() = default;
    explicit DeviceHandle(std::shared_ptr<HidPort> port) : port_(std::move(port)) {}

    bool IsOpen() const { return port_ != nullptr; }
    explicit operator bool() const { return IsOpen(); }
    HidPort* operator->() const { return port_.get(); }
    HidPort& operator*() const { return *port_; }

    // Closes the port (for every copy) and empties this handle.
    void Close() {
        if (port_) port_->Close();
        port_.reset();
    }

    friend bool operator==(const DeviceHandle& a, const DeviceHandle& b) {
        return a.port_ == b.port_;
    }

  private:
    std::shared_ptr<HidPort> port_;
};

}  // namespace tarsel
