#pragma once

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Emulated hidraw devices in a umockdev testbed, for driving the Linux backend unchanged.
//
// Things the emulation needs to be told:
// - The node is a pty: whatever sits in it comes out of one read() in one piece. A hidraw read
//   returns exactly one report, so a FakeHidraw keeps at most one report in the pty and puts the
//   next one in only after the read of the previous one (in its read handler).
// - Adding a device from a record sends its "add" uevent already. Removing one sends nothing
//   and leaves the pty open: a test sends "remove" while the device is still in sysfs, and
//   unplugging an open node is a hang-up of the pty, done here.
// - Every open() of an emulated /dev path that fails takes a slot of the preload library's fixed
//   descriptor table for good (about 50 per process); tests keep failing opens to a handful.
// - The preload library must be loaded (LD_PRELOAD=libumockdev-preload.so.0); the test main
//   restarts the binary with it when it is missing.
namespace tarsel::mockdev {

using Bytes = std::vector<std::uint8_t>;

// One emulated hidraw node: answers the hidraw ioctls, records every written report and hands
// back input reports one per read.
class FakeHidraw {
  public:
    // The input report payloads (report ID not included, as hidraw hands them out) that answer
    // one written output report.
    using Responder = std::function<std::vector<Bytes>(const Bytes& written)>;

    FakeHidraw(UMockdevTestbed* testbed, std::string node, std::uint16_t vendorId,
               std::uint16_t productId, Bytes descriptor);
    ~FakeHidraw();
    FakeHidraw(const FakeHidraw&) = delete;
    FakeHidraw& operator=(const FakeHidraw&) = delete;

    const std::string& node() const { return node_; }
    void SetResponder(Responder responder);
    void QueueInput(Bytes payload);
    std::vector<Bytes> Written() const;
    // What an unplugged device does to its open nodes: hang up. Reads and writes fail from now on.
    void HangUp();
    // How many descriptors of this process have the node open right now.
    int OpenDescriptorCount() const;

  private:
    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static gboolean OnRead(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static gboolean OnWrite(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    void FeedLocked();

    UMockdevTestbed* testbed_;
    const std::string node_;
    const std::uint16_t vendorId_;
    const std::uint16_t productId_;
    const Bytes descriptor_;
    std::string ptyPath_;
    int master_ = -1;
    UMockdevIoctlBase* handler_ = nullptr;

    mutable std::mutex mutex_;
    Responder responder_;
    std::deque<Bytes> queued_;
    bool reportInPty_ = false;
    std::vector<Bytes> written_;
};

// One USB device with one HID interface (and hidraw node) per entry of minors. sysfs shows the
// interface numbers 0, 1, ..., the product string UsbProductName(port) and each interface's
// report descriptor.
struct UsbReaderIdentity {
    std::string port;  // the USB device's name below usb1, "1-2"
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t release = 0x0100;
    std::vector<int> minors;  // /dev/hidraw<minor> for interface 0, 1, ...
    std::string serial{};     // the USB device's serial attribute; none when empty
};

struct PluggedReader {
    std::vector<std::string> nodes;           // in interface order
    std::vector<std::string> hidrawSyspaths;  // in interface order
    std::vector<std::string> removalOrder;    // every sysfs device, deepest first
};

// A testbed that owns its fake devices. Creating it turns the preload library on.
class Testbed {
  public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    UMockdevTestbed* get() const { return testbed_; }

    // Adds the device to sysfs and /dev, one FakeHidraw per node, all with the given descriptor.
    // The testbed announces it by itself with an "add" uevent per device.
    PluggedReader AddUsbReader(const UsbReaderIdentity& wanted, const Bytes& descriptor);
    // The same with a descriptor per interface, in interface order.
    PluggedReader AddUsbReader(const UsbReaderIdentity& wanted,
                               const std::vector<Bytes>& descriptors);
    // Adds a hidraw node whose HID parent has no bus:vendor:product name, so only its HID_ID
    // property tells its IDs.
    PluggedReader AddOddlyNamedDevice(const std::string& parentName, std::uint16_t vendorId,
                                      std::uint16_t productId, int minor, const Bytes& descriptor);
    FakeHidraw& Device(const std::string& node);

    // Sends the "remove" uevents, which the testbed only builds while the devices are still in
    // sysfs, then takes the devices out of sysfs and /dev, deepest first.
    void Unplug(const PluggedReader& reader);

    // Replaces the node by a dangling link, so opening it fails with ENOENT (and never falls
    // through to the machine's own /dev).
    void BreakNode(const std::string& node);
    // Moves the node aside (leaving a dangling link) and back.
    void HideNode(const std::string& node);
    void RestoreNode(const std::string& node);

  private:
    PluggedReader AddRecord(const std::string& record, std::vector<std::string> removalOrder,
                            std::vector<std::string> nodes, std::vector<std::string> hidraws,
                            std::uint16_t vendorId, std::uint16_t productId,
                            const std::vector<Bytes>& descriptors);
    std::string DevPath(const std::string& node) const;

    UMockdevTestbed* testbed_;
    std::string root_;
    int nextHidInstance_ = 1;
    std::vector<std::unique_ptr<FakeHidraw>> devices_;
};

// The USB product string of the device AddUsbReader plugs in at port ("1-2"); its HID devices
// are named "Test " and the same.
std::string UsbProductName(const std::string& port);

// A reader's descriptor: vendor page, `payload` data bytes per input and per output report, no
// report IDs.
Bytes VendorReaderDescriptor(std::uint8_t payload);

// A boot keyboard's descriptor: what a reader's keyboard-mode interface presents.
Bytes KeyboardDescriptor();

// Answers the version command frame 00 01 30 with the reply 00 06 30 59 "V1.0", cut into input
// reports of `payload` bytes; every other report goes unanswered.
FakeHidraw::Responder VersionResponder(std::size_t payload);

// A reader that tells who it is: answers 00 01 50 with infoText (status "Y") and 00 01 44 with
// the two bytes of deviceId, high byte first, cut into input reports of `payload` bytes; every
// other report goes unanswered.
FakeHidraw::Responder IdentifyingResponder(std::size_t payload, std::string infoText,
                                           std::uint16_t deviceId);

}  // namespace tarsel::mockdev
