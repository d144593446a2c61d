/*
 * Keeps a table of virtual HID interfaces in memory and hands out ports whose reads and writes go
 * to the reader model behind each interface. Calls on the host look an interface up by path under
 * one mutex, while an open port works without that mutex through shared pointers to the reader, a
 * presence flag and the count of open ports. Unplugging clears the presence flag, which fails the
 * ports opened on it, and plugging in again installs a fresh flag. Announced arrivals and all
 * removals are queued, and an event flag stays raised until the queue is taken.
 */
#include "sim/sim_hid_host.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tarsel::sim {
namespace {

// One open virtual interface. It fails at once after Close() or once its device is unplugged.
class SimPort final : public HidPort {
  public:
    // The port is counted from here until Close(). It shares ownership of all it uses, so it does
    // not depend on the host staying alive.
    SimPort(std::shared_ptr<VirtualReader> reader, HidAttributes attributes,
            std::shared_ptr<std::atomic<bool>> present, std::shared_ptr<std::atomic<int>> openPorts)
        : reader_(std::move(reader)),
          attributes_(attributes),
          present_(std::move(present)),
          openPorts_(std::move(openPorts)) {
        ++*openPorts_;
    }
    ~SimPort() override { Close(); }

    // Gives nothing for a dead port, and also while the reader says its capabilities cannot be
    // read.
    std::optional<HidCaps> Capabilities() override {
        if (!Usable() || !reader_->CapabilitiesReadable()) return std::nullopt;
        return HidCaps{reader_->InputReportLength(), reader_->OutputReportLength(),
                       reader_->OutputLayoutMatches()};
    }

    std::optional<HidAttributes> Attributes() override {
        if (!Usable()) return std::nullopt;
        return attributes_;
    }

    // The report goes to the reader within this call, so the timeout is unused; Ok means it was
    // handed over, not that the reader accepted its content.
    IoStatus WriteReport(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        if (!Usable()) return IoStatus::Failed;
        reader_->ReceiveOutputReport(report);
        return IoStatus::Ok;
    }

    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel) override {
        Bytes report;
        // The predicate lets a wait end as Aborted when the port is closed or the device unplugged
        // in the meantime.
        const auto outcome =
            reader_->WaitInputReport(report, timeout, cancel, [this] { return !Usable(); });
        switch (outcome) {
            case VirtualReader::WaitOutcome::Report: {
                // A report longer than the buffer is cut: 64 bytes read into a buffer of 16 give a
                // length of 16, and the other 48 are not returned.
                const std::size_t length = std::min(report.size(), buffer.size());
                std::copy_n(report.begin(), length, buffer.begin());
                return {IoStatus::Ok, length};
            }
            case VirtualReader::WaitOutcome::TimedOut:
                return {IoStatus::TimedOut, 0};
            case VirtualReader::WaitOutcome::Cancelled:
                return {IoStatus::Cancelled, 0};
            case VirtualReader::WaitOutcome::Aborted:
                break;
        }
        return {IoStatus::Failed, 0};
    }

    void Close() override {
        // Only the first call gets past this line, so an explicit Close() followed by the
        // destructor lowers the count once.
        if (closed_.exchange(true)) return;
        --*openPorts_;
        // Comes after closed_ is set, so that a reader thread woken here finds Usable() false.
        reader_->WakeWaiters();
    }

  private:
    bool Usable() const { return !closed_ && present_->load(); }

    std::shared_ptr<VirtualReader> reader_;
    HidAttributes attributes_;
    // The flag of the plugged-in period in which the port was opened, not of later ones.
    std::shared_ptr<std::atomic<bool>> present_;
    std::shared_ptr<std::atomic<int>> openPorts_;
    std::atomic<bool> closed_{false};
};

// Named like a USB device interface, with the IDs in upper-case hex.
std::string DeviceNameOf(std::uint16_t vendorId, std::uint16_t productId, const std::string& path) {
    char name[64];
    // IDs 0x1a2b and 0x00c3 with path "x" give \\?\USB#VID_1A2B&PID_00C3#x. The formatted part has
    // a fixed length of 26 characters; the path is appended outside the buffer, so it can be of
    // any length.
    std::snprintf(name, sizeof name, "\\\\?\\USB#VID_%04X&PID_%04X#", vendorId, productId);
    return name + path;
}

}  // namespace

HidAttributes SimHidHost::AttributesOf(const Interface& device) {
    return {device.vendorId, device.productId, kReleaseNumber};
}

SimHidHost::SimHidHost() : openPorts_(std::make_shared<std::atomic<int>>(0)) {}

SimHidHost::~SimHidHost() = default;

std::shared_ptr<VirtualReader> SimHidHost::AddInterface(const std::string& path,
                                                        std::uint16_t vendorId,
                                                        std::uint16_t productId, bool announce) {
    std::lock_guard lock(mutex_);
    Interface device{path, vendorId, productId, std::make_shared<VirtualReader>(),
                     std::make_shared<std::atomic<bool>>(true)};
    // The stored copy shares the reader and the flag with the local one. Paths need to be
    // distinct, as lookups stop at the first match.
    interfaces_.push_back(device);
    if (announce) RaiseLocked(DeviceEventKind::Arrival, device);
    return device.reader;
}

void SimHidHost::Unplug(const std::string& path) {
    std::lock_guard lock(mutex_);
    Interface* device = FindLocked(path);
    if (!device || !device->present->load()) return;
    // Cleared before the reader loses power, so that a wait rechecking its port from then on
    // already sees the device gone.
    device->present->store(false);
    device->reader->LosePower();
    RaiseLocked(DeviceEventKind::Removal, *device);
}

// The reader object and the openable setting carry over. Only the flag is replaced: setting the
// old one back to true would revive the earlier ports that still hold it.
void SimHidHost::Plug(const std::string& path) {
    std::lock_guard lock(mutex_);
    Interface* device = FindLocked(path);
    if (!device || device->present->load()) return;
    // A device plugged in again is a new device: ports of its earlier life stay dead.
    device->present = std::make_shared<std::atomic<bool>>(true);
    RaiseLocked(DeviceEventKind::Arrival, *device);
}

// Takes effect at the next Open(); ports already open keep working.
void SimHidHost::SetOpenable(const std::string& path, bool openable, OpenError error) {
    std::lock_guard lock(mutex_);
    if (Interface* device = FindLocked(path)) {
        device->openable = openable;
        device->openError = error;
    }
}

std::shared_ptr<VirtualReader> SimHidHost::Reader(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const Interface* device = FindLocked(path);
    // Found even while the interface is unplugged.
    return device ? device->reader : nullptr;
}

std::string SimHidHost::DeviceName(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const Interface* device = FindLocked(path);
    return device ? DeviceNameOf(device->vendorId, device->productId, path) : std::string();
}

int SimHidHost::OpenPortCount() const {
    return openPorts_->load();
}

std::vector<std::string> SimHidHost::EnumeratePaths() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& device : interfaces_) {
        if (device.present->load()) paths.push_back(device.path);
    }
    return paths;
}

OpenResult SimHidHost::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    const Interface* device = FindLocked(path);
    // Absence is checked first, so an unplugged interface gives NotFound whatever error
    // SetOpenable() stored.
    if (!device || !device->present->load()) return {nullptr, OpenError::NotFound};
    if (!device->openable) return {nullptr, device->openError};
    auto port = std::make_shared<SimPort>(device->reader, AttributesOf(*device), device->present,
                                          openPorts_);
    return {std::move(port), OpenError::None};
}

std::optional<HidAttributes> SimHidHost::PeekAttributes(const std::string& path) {
    std::lock_guard lock(mutex_);
    const Interface* device = FindLocked(path);
    if (!device || !device->present->load()) return std::nullopt;
    return AttributesOf(*device);
}

void SimHidHost::SetLocation(const std::string& path, HidLocation location) {
    std::lock_guard lock(mutex_);
    if (Interface* device = FindLocked(path)) device->location = std::move(location);
}

std::optional<HidLocation> SimHidHost::PeekLocation(const std::string& path) {
    std::lock_guard lock(mutex_);
    const Interface* device = FindLocked(path);
    if (!device || !device->present->load() || !device->location) return std::nullopt;
    return device->location;
}

HidInterfaceInfo SimHidHost::DescribeInterface(const std::string& path) {
    std::lock_guard lock(mutex_);
    HidInterfaceInfo info;
    const Interface* device = FindLocked(path);
    if (!device || !device->present->load()) return info;
    info.vendorId = device->vendorId;
    info.productId = device->productId;
    // The interfaces added with the same IDs stand for the interfaces of one device, numbered
    // in the order they were added.
    int number = 0;
    for (const Interface& other : interfaces_) {
        // Compares addresses within interfaces_. With entries of IDs A, B, A, the last one gets
        // number 1, since B is not counted.
        if (&other == device) break;
        if (other.vendorId == device->vendorId && other.productId == device->productId) ++number;
    }
    info.interfaceNumber = number;
    info.productName = kProductName;
    // Its keyboard-mode typing goes through the Virtual reader window, not through an interface.
    info.keyboardOrMouse = false;
    return info;
}

EventHandle SimHidHost::EventDescriptor() {
    return pending_.Handle();
}

std::vector<DeviceEvent> SimHidHost::TakeDeviceEvents() {
    std::lock_guard lock(mutex_);
    // Clearing the flag and emptying the queue under one lock keeps a new event from slipping in
    // between, which would leave it queued with the flag down.
    pending_.Clear();
    return std::exchange(events_, {});
}

SimHidHost::Interface* SimHidHost::FindLocked(const std::string& path) {
    // as_const selects the const overload; without it this function would call itself. Casting
    // const away is valid because the host is not const here.
    return const_cast<Interface*>(std::as_const(*this).FindLocked(path));
}

// The caller must hold mutex_ and use the pointer only while holding it, since AddInterface() can
// move the entries in memory.
const SimHidHost::Interface* SimHidHost::FindLocked(const std::string& path) const {
    auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                           [&](const Interface& d) { return d.path == path; });
    return it == interfaces_.end() ? nullptr : &*it;
}

// Called with mutex_ held. The event is queued before the flag goes up.
void SimHidHost::RaiseLocked(DeviceEventKind kind, const Interface& device) {
    events_.push_back({kind, DeviceNameOf(device.vendorId, device.productId, device.path)});
    pending_.Raise();
}

}  // namespace tarsel::sim
