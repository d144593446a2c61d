/*
 * Emulates hidraw readers in a umockdev testbed, so that code under test can find, open, read and
 * write them like real devices. A Testbed turns a reader's identity into a text record, adds that
 * to the emulated sysfs and /dev, then puts one FakeHidraw behind each hidraw node. A FakeHidraw
 * answers its clients through three signal handlers, which share the input queue, the written
 * reports and the responder with the test's own calls under one mutex. A written report goes to
 * the responder, whose replies enter the queue and reach the pty one at a time, the next after a
 * successful read. The responders at the end supply ready-made replies.
 */
#include "umockdev_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace tarsel::mockdev {
namespace {

// Must agree with the 0003 prefix of HID_ID and of the HID device names built below, since a
// client may compare the ioctl's answer with sysfs.
constexpr std::uint32_t kBusUsb = 3;
constexpr int kHidrawMajor = 243;

// Four digits and the terminator fit the buffer, as a 16-bit value never needs more: 0x106 gives
// "0106".
std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// HID_ID pads its vendor and product to eight digits, unlike the device name with four: 0x5131
// gives "00005131".
std::string Hex8(std::uint16_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// One umockdev record: P is the sysfs path, N the node below /dev, E a udev property, A a sysfs
// attribute, and the blank line ends it. The device number appears both as MAJOR and MINOR and in
// the dev attribute, so the two have to match.
std::string HidrawRecord(const std::string& devpath, int minor) {
    const std::string name = "hidraw" + std::to_string(minor);
    return "P: " + devpath + "\nN: " + name + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + name +
           "\nE: MAJOR=" + std::to_string(kHidrawMajor) + "\nE: MINOR=" + std::to_string(minor) +
           "\nA: dev=" + std::to_string(kHidrawMajor) + ":" + std::to_string(minor) + "\n\n";
}

// Two digits per byte without separators, the form an H line takes for a binary attribute: {0x06,
// 0x00, 0xFF} gives "0600FF".
std::string HexBytes(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

// The HID device, with its report descriptor as sysfs shows it to everyone.
std::string HidRecord(const std::string& devpath, std::uint16_t vendorId, std::uint16_t productId,
                      const Bytes& descriptor, const std::string& name) {
    return "P: " + devpath + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:" + Hex8(vendorId) + ":" +
           Hex8(productId) + "\nE: HID_NAME=" + name +
           "\nH: report_descriptor=" + HexBytes(descriptor) + "\n\n";
}

// Turns a failed setup step into an exception, so a test stops there instead of going on with a
// half-built device.
void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("umockdev: " + what);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

FakeHidraw::FakeHidraw(UMockdevTestbed* testbed, std::string node, std::uint16_t vendorId,
                       std::uint16_t productId, Bytes descriptor)
    : testbed_(testbed),
      node_(std::move(node)),
      vendorId_(vendorId),
      productId_(productId),
      descriptor_(std::move(descriptor)) {
    // The node must already be in the testbed, because the master side of its pty is looked up by
    // the node's name.
    master_ = umockdev_testbed_get_dev_fd(testbed_, node_.c_str());
    Check(master_ >= 0, "no pty behind " + node_);
    char* root = umockdev_testbed_get_root_dir(testbed_);
    char target[256] = {};
    // In the testbed's root directory the node is a link to the pty's slave side. That target is
    // kept because it is what /proc/self/fd shows for an open node, which OpenDescriptorCount
    // relies on.
    const ssize_t length =
        ::readlink((std::string(root) + node_).c_str(), target, sizeof target - 1);
    g_free(root);
    Check(length > 0, "node " + node_ + " is no link to a pty");
    ptyPath_.assign(target, static_cast<std::size_t>(length));

    handler_ = umockdev_ioctl_base_new();
    // The handlers get this object as a raw pointer, so it must keep its address while it is
    // attached. Copying is deleted, and Testbed holds each device through a unique_ptr, so growth
    // of its vector moves only the pointers.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_, "handle-read", G_CALLBACK(OnRead), this);
    g_signal_connect(handler_, "handle-write", G_CALLBACK(OnWrite), this);
    GError* error = nullptr;
    const bool attached = umockdev_testbed_attach_ioctl(testbed_, node_.c_str(), handler_, &error);
    if (error != nullptr) g_error_free(error);
    Check(attached, "cannot attach ioctl handler to " + node_);
}

// Detaches while the testbed still exists, which is why Testbed destroys its devices before it
// lets go of the testbed. An error is freed and dropped, as a destructor should not throw.
FakeHidraw::~FakeHidraw() {
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(testbed_, node_.c_str(), &error);
    if (error != nullptr) g_error_free(error);
    g_object_unref(handler_);
}

// Replaces the earlier responder; replies already queued stay queued. Without a responder, written
// reports are recorded but get no answer.
void FakeHidraw::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Reports leave in the order they were queued, replies of the responder included. The payload goes
// into the pty at once if no report is waiting there, otherwise after the reads of those before
// it.
void FakeHidraw::QueueInput(Bytes payload) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(payload));
    FeedLocked();
}

// Hands out a copy, so the caller can look through it while OnWrite goes on appending.
std::vector<Bytes> FakeHidraw::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void FakeHidraw::HangUp() {
    // The testbed owns the master and closes it at the end, so the descriptor number has to stay
    // valid: putting /dev/null in its place closes the pty's only master, which hangs it up.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    Check(null >= 0 && ::dup2(null, master_) == master_, "cannot hang up " + node_);
    ::close(null);
}

// Counts by comparing link targets, so a descriptor opened anywhere in this process is included.
// Returns -1 when the directory cannot be listed, which differs from 0 for a node nobody has open.
int FakeHidraw::OpenDescriptorCount() const {
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    while (const dirent* entry = ::readdir(fds)) {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        // Entries that are no links, such as "." and "..", make readlink fail and are passed over.
        // The zeroed buffer, filled to one byte less than its size, keeps the target terminated.
        if (length > 0 && ptyPath_ == target) ++count;
    }
    ::closedir(fds);
    return count;
}

// The caller must hold mutex_. With a report still in the pty nothing is added, since two reports
// there could come out of a single read; OnRead clears the flag and calls this again.
void FakeHidraw::FeedLocked() {
    if (reportInPty_ || queued_.empty()) return;
    const Bytes& report = queued_.front();
    const ssize_t written = ::write(master_, report.data(), report.size());
    queued_.pop_front();
    reportInPty_ = written > 0;
}

gboolean FakeHidraw::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<FakeHidraw*>(self);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);

    // A size of 0 doubles as the mark of an unknown request, which gets ENOTTY below. A new ioctl
    // therefore needs its size here as well as a branch further down, where the last else takes
    // the descriptor request.
    std::size_t size = 0;
    if (request == HIDIOCGRAWINFO) size = sizeof(hidraw_devinfo);
    if (request == HIDIOCGRDESCSIZE) size = sizeof(int);
    if (request == HIDIOCGRDESC) size = sizeof(hidraw_report_descriptor);
    if (size == 0) {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        // TRUE tells umockdev that the request was dealt with here, so every path completes the
        // client before it returns.
        return TRUE;
    }
    GError* error = nullptr;
    // The ioctl's argument is a pointer in the client; this resolves it to a block of the given
    // size that can be read and written here. If that fails, the client gets EFAULT.
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (error != nullptr) g_error_free(error);
    if (data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }

    long result = 0;
    int errorCode = 0;
    if (request == HIDIOCGRAWINFO) {
        hidraw_devinfo info{};
        info.bustype = kBusUsb;
        info.vendor = static_cast<__s16>(device->vendorId_);
        info.product = static_cast<__s16>(device->productId_);
        std::memcpy(data->data, &info, sizeof info);
    } else if (request == HIDIOCGRDESCSIZE) {
        const int descriptorSize = static_cast<int>(device->descriptor_.size());
        std::memcpy(data->data, &descriptorSize, sizeof descriptorSize);
    } else {
        hidraw_report_descriptor descriptor{};
        // The struct works in both directions: the client sets size, and the handler fills in
        // value. It is copied in first to learn that size. With a 27-byte descriptor, a size of 27
        // gets it whole, 10 gets the first 10 bytes, and 28 ends in EINVAL.
        std::memcpy(&descriptor, data->data, sizeof descriptor);
        // As the kernel does: asking for more than the descriptor holds is an error.
        if (descriptor.size > device->descriptor_.size()) {
            result = -1;
            errorCode = EINVAL;
        } else {
            std::memcpy(descriptor.value, device->descriptor_.data(), descriptor.size);
            std::memcpy(data->data, &descriptor, sizeof descriptor);
        }
    }
    g_object_unref(data);
    umockdev_ioctl_client_complete(client, result, errorCode);
    return TRUE;
}

// Runs the client's read first and touches the queue afterwards, so mutex_ is not held during the
// read and QueueInput stays usable meanwhile.
gboolean FakeHidraw::OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<FakeHidraw*>(self);
    // Let the client's own read() take the one report in the pty, then put the next one in.
    int errorCode = 0;
    GError* error = nullptr;
    const int result = umockdev_ioctl_client_execute(client, &errorCode, &error);
    if (error != nullptr) g_error_free(error);
    {
        std::lock_guard lock(device->mutex_);
        // Only a read that returned data has emptied the pty. After an error or a zero result the
        // flag stays as it was, and no second report is put beside one that may still be there.
        if (result > 0) {
            device->reportInPty_ = false;
            // Feeding before the client is released means that the next report is already in the
            // pty when its read() returns, so a poll right after that can see it.
            device->FeedLocked();
        }
    }
    umockdev_ioctl_client_complete(client, result, errorCode);
    return TRUE;
}

gboolean FakeHidraw::OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<FakeHidraw*>(self);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The report is kept as the client wrote it, with the report-ID byte at index 0, so command
    // frames start at index 1.
    const Bytes report(arg->data, arg->data + arg->data_len);
    {
        std::lock_guard lock(device->mutex_);
        device->written_.push_back(report);
        if (device->responder_) {
            // The responder runs with mutex_ held and the mutex is not recursive, so it must not
            // call QueueInput, SetResponder or Written on the same device. It answers through its
            // return value; an empty list means no reply.
            for (Bytes& reply : device->responder_(report))
                device->queued_.push_back(std::move(reply));
            device->FeedLocked();
        }
    }
    umockdev_ioctl_client_complete(client, arg->data_len, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

Testbed::Testbed() : testbed_(umockdev_testbed_new()) {
    char* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
}

Testbed::~Testbed() {
    // Has to come first: each FakeHidraw detaches its handler from testbed_ in its destructor.
    devices_.clear();
    g_object_unref(testbed_);
}

// Both kinds of device end up here. The record is added first because FakeHidraw needs the nodes
// to exist, and the entries of nodes and descriptors belong together by index.
PluggedReader Testbed::AddRecord(const std::string& record, std::vector<std::string> removalOrder,
                                 std::vector<std::string> nodes, std::vector<std::string> hidraws,
                                 std::uint16_t vendorId, std::uint16_t productId,
                                 const std::vector<Bytes>& descriptors) {
    GError* error = nullptr;
    const bool added = umockdev_testbed_add_from_string(testbed_, record.c_str(), &error);
    // The text is copied before the GError that owns it is freed.
    std::string message = error != nullptr ? error->message : "";
    if (error != nullptr) g_error_free(error);
    Check(added, "cannot add devices: " + message);
    Check(descriptors.size() == nodes.size(), "one descriptor per node");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        devices_.push_back(
            std::make_unique<FakeHidraw>(testbed_, nodes[i], vendorId, productId, descriptors[i]));
    }
    PluggedReader plugged;
    plugged.nodes = std::move(nodes);
    plugged.hidrawSyspaths = std::move(hidraws);
    plugged.removalOrder = std::move(removalOrder);
    return plugged;
}

// Gives each interface its own copy of the one descriptor, then takes the general path.
PluggedReader Testbed::AddUsbReader(const UsbReaderIdentity& wanted, const Bytes& descriptor) {
    return AddUsbReader(wanted, std::vector<Bytes>(wanted.minors.size(), descriptor));
}

PluggedReader Testbed::AddUsbReader(const UsbReaderIdentity& wanted,
                                    const std::vector<Bytes>& descriptors) {
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/" + wanted.port;
    std::string record = "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" +
                         Hex4(wanted.vendorId) + "\nA: idProduct=" + Hex4(wanted.productId) +
                         "\nA: bcdDevice=" + Hex4(wanted.release) +
                         (wanted.serial.empty() ? std::string() : "\nA: serial=" + wanted.serial) +
                         "\nA: product=" + UsbProductName(wanted.port) + "\n\n";
    std::vector<std::string> removal;
    std::vector<std::string> nodes;
    std::vector<std::string> hidraws;
    for (std::size_t i = 0; i < wanted.minors.size(); ++i) {
        // For port "1-2", interface 0, IDs 5131:2007, the first HID instance and minor 0, the path
        // below usb1 grows to 1-2/1-2:1.0/0003:5131:2007.0001/hidraw/hidraw0.
        const std::string interface = usb + "/" + wanted.port + ":1." + std::to_string(i);
        char instance[8];
        // The instance number counts on through the testbed's whole life, so a reader plugged in
        // again at the same port gets new HID and hidraw paths.
        std::snprintf(instance, sizeof instance, "%04X", nextHidInstance_++);
        const std::string hid = interface + "/0003:" + Hex4(wanted.vendorId) + ":" +
                                Hex4(wanted.productId) + "." + instance;
        const std::string hidraw = hid + "/hidraw/hidraw" + std::to_string(wanted.minors[i]);
        record += "P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n" +
                  "A: bInterfaceNumber=" + HexBytes({static_cast<std::uint8_t>(i)}) + "\n\n";
        // at() throws if there are fewer descriptors than minors, before anything reaches the
        // testbed; surplus ones are caught in AddRecord.
        record += HidRecord(hid, wanted.vendorId, wanted.productId, descriptors.at(i),
                            "Test " + UsbProductName(wanted.port));
        record += HidrawRecord(hidraw, wanted.minors[i]);
        // Children go before their parents, and the USB device follows after the loop once all its
        // interfaces are listed. Two interfaces give 2 * 3 + 1 = 7 entries.
        for (const std::string& path : {hidraw, hid, interface}) removal.push_back("/sys" + path);
        nodes.push_back("/dev/hidraw" + std::to_string(wanted.minors[i]));
        hidraws.push_back("/sys" + hidraw);
    }
    removal.push_back("/sys" + usb);
    return AddRecord(record, std::move(removal), std::move(nodes), std::move(hidraws),
                     wanted.vendorId, wanted.productId, descriptors);
}

PluggedReader Testbed::AddOddlyNamedDevice(const std::string& parentName, std::uint16_t vendorId,
                                           std::uint16_t productId, int minor,
                                           const Bytes& descriptor) {
    // The HID device sits directly below /devices/virtual, with no USB device or interface above
    // it, so a search upwards for USB attributes finds none.
    const std::string hid = "/devices/virtual/" + parentName;
    const std::string hidraw = hid + "/hidraw/hidraw" + std::to_string(minor);
    const std::string record =
        HidRecord(hid, vendorId, productId, descriptor, parentName) + HidrawRecord(hidraw, minor);
    return AddRecord(record, {"/sys" + hidraw, "/sys" + hid},
                     {"/dev/hidraw" + std::to_string(minor)}, {"/sys" + hidraw}, vendorId,
                     productId, {descriptor});
}

// The reference stays valid until the testbed is destroyed, because Unplug leaves the object in
// devices_ and its written reports can still be read. The first match wins, so a node name used
// again would lead to the older object.
FakeHidraw& Testbed::Device(const std::string& node) {
    for (auto& device : devices_) {
        if (device->node() == node) return *device;
    }
    throw std::runtime_error("no fake device at " + node);
}

// Only the hidraw devices get a "remove" uevent, and all of them are sent before the first
// removal. Descriptors that are already open are not affected here; FakeHidraw::HangUp takes care
// of those.
void Testbed::Unplug(const PluggedReader& reader) {
    for (const std::string& syspath : reader.hidrawSyspaths) {
        umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
    }
    for (const std::string& syspath : reader.removalOrder) {
        umockdev_testbed_remove_device(testbed_, syspath.c_str());
    }
}

std::string Testbed::DevPath(const std::string& node) const {
    return root_ + node;
}

// The link to the pty is deleted for good, so use HideNode where the node has to come back.
void Testbed::BreakNode(const std::string& node) {
    const std::string path = DevPath(node);
    Check(::unlink(path.c_str()) == 0 && ::symlink("/nonexistent-hidraw-node", path.c_str()) == 0,
          "cannot break " + node);
}

void Testbed::HideNode(const std::string& node) {
    const std::string path = DevPath(node);
    // The rename has to come first to free the name for the dangling link. The link to the pty
    // survives under the ".hidden" name, for RestoreNode.
    Check(::rename(path.c_str(), (path + ".hidden").c_str()) == 0 &&
              ::symlink("/nonexistent-hidraw-node", path.c_str()) == 0,
          "cannot hide " + node);
}

void Testbed::RestoreNode(const std::string& node) {
    const std::string path = DevPath(node);
    // Renaming replaces the dangling link in one step, so there is no moment without an entry at
    // the node's path. Needs a HideNode of the same node before it.
    Check(::rename((path + ".hidden").c_str(), path.c_str()) == 0, "cannot restore " + node);
}

// ---------------------------------------------------------------------------------------------

std::string UsbProductName(const std::string& port) {
    return "Card reader at " + port;
}

Bytes VendorReaderDescriptor(std::uint8_t payload) {
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1,    0x01, 0x09, 0x02,
            0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,    0x08, 0x95, payload,
            0x81, 0x02, 0x09, 0x03, 0x95, payload, 0x91, 0x02, 0xC0};
}

Bytes KeyboardDescriptor() {
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
            0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01,
            0x75, 0x08, 0x81, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,
            0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
}

namespace {

// A reply frame cut into input reports of `payload` bytes, the last one zero-filled.
std::vector<Bytes> CutIntoReports(const Bytes& reply, std::size_t payload) {
    std::vector<Bytes> reports;
    // payload must not be 0, or the loop would never advance. A 17-byte reply with a payload of 8
    // gives three reports holding 8, 8 and 1 bytes, the last followed by 7 zeros; an empty reply
    // gives none.
    for (std::size_t at = 0; at < reply.size(); at += payload) {
        Bytes report(payload, 0);
        std::copy(reply.begin() + static_cast<std::ptrdiff_t>(at),
                  reply.begin() + static_cast<std::ptrdiff_t>(std::min(reply.size(), at + payload)),
                  report.begin());
        reports.push_back(std::move(report));
    }
    return reports;
}

// The command byte of a written report that holds a whole one-byte command frame 00 01 cc.
std::optional<std::uint8_t> BareCommand(const Bytes& written) {
    // Index 0 is the report ID and is not checked. Bytes after the command are ignored, since a
    // short frame is padded to the report's full length.
    if (written.size() < 4 || written[1] != 0x00 || written[2] != 0x01) return std::nullopt;
    return written[3];
}

}  // namespace

FakeHidraw::Responder VersionResponder(std::size_t payload) {
    return [payload](const Bytes& written) -> std::vector<Bytes> {
        // An empty optional compares unequal to any byte, so reports that hold no bare command
        // leave here too.
        if (BareCommand(written) != 0x30) return {};
        // The first two bytes are the length of what follows them, high byte first: 30 59 and the
        // four characters of "V1.0" make 6.
        return CutIntoReports({0x00, 0x06, 0x30, 0x59, 'V', '1', '.', '0'}, payload);
    };
}

FakeHidraw::Responder IdentifyingResponder(std::size_t payload, std::string infoText,
                                           std::uint16_t deviceId) {
    // The responder owns its copy of the text, as it is called long after this function has
    // returned.
    return [payload, infoText = std::move(infoText),
            deviceId](const Bytes& written) -> std::vector<Bytes> {
        const std::optional<std::uint8_t> command = BareCommand(written);
        if (command == 0x50) {
            // The 2 covers the command and status bytes. A text of 13 characters gives 15, so the
            // reply starts 00 0F 50 59; the length field has room for texts of up to 65533
            // characters.
            const std::size_t length = infoText.size() + 2;
            Bytes reply = {static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length & 0xFF), 0x50, 0x59};
            reply.insert(reply.end(), infoText.begin(), infoText.end());
            return CutIntoReports(reply, payload);
        }
        if (command == 0x44) {
            return CutIntoReports({0x00, 0x04, 0x44, 0x59, static_cast<std::uint8_t>(deviceId >> 8),
                                   static_cast<std::uint8_t>(deviceId & 0xFF)},
                                  payload);
        }
        // No reply for other commands, which lets a caller try several responders in turn and take
        // the first that answers.
        return {};
    };
}

}  // namespace tarsel::mockdev
