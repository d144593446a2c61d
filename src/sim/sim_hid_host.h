#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_host.h"
#include "sim/virtual_reader.h"

namespace tarsel::sim {

// A HidHost whose interfaces are virtual readers. Each interface has a path, a vendor and a
// product ID and its own firmware model; interfaces can be plugged in and out, and made
// impossible to open.
class SimHidHost final : public HidHost {
  public:
    SimHidHost();
    ~SimHidHost() override;
    SimHidHost(const SimHidHost&) = delete;
    SimHidHost& operator=(const SimHidHost&) = delete;

    // Adds an interface (plugged in, raising an arrival event when announce is true) and returns
    // its firmware model.
    std::shared_ptr<VirtualReader> AddInterface(const std::string& path, std::uint16_t vendorId,
                                                std::uint16_t productId, bool announce = false);
    // Unplugs the interface: open ports fail at once and a removal event is raised.
    void Unplug(const std::string& path);
    // Plugs a previously unplugged interface back in and raises an arrival event.
    void Plug(const std::string& path);
    void SetOpenable(const std::string& path, bool openable,
                     OpenError error = OpenError::AccessDenied);
    // Where the interface sits: interfaces given the same port are one USB device. Without it,
    // PeekLocation tells nothing.
    void SetLocation(const std::string& path, HidLocation location);
    std::shared_ptr<VirtualReader> Reader(const std::string& path) const;
    // The device name carried by this interface's arrival and removal events.
    std::string DeviceName(const std::string& path) const;
    // How many ports are open now, over all interfaces.
    int OpenPortCount() const;

    std::vector<std::string> EnumeratePaths() override;
    OpenResult Open(const std::string& path) override;
    EventHandle EventDescriptor() override;
    std::vector<DeviceEvent> TakeDeviceEvents() override;
    // The table's IDs of a plugged-in interface, openable or not.
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override;
    std::optional<HidLocation> PeekLocation(const std::string& path) override;
    // The IDs, the interface's place among those added with the same IDs as its interface
    // number, kProductName, and no keyboard.
    HidInterfaceInfo DescribeInterface(const std::string& path) override;

    // The product name every virtual interface gives.
    static constexpr char kProductName[] = "Virtual card reader";

  private:
    struct Interface {
        std::string path;
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::shared_ptr<VirtualReader> reader;
        std::shared_ptr<std::atomic<bool>> present;
        bool openable = true;
        OpenError openError = OpenError::None;
        std::optional<HidLocation> location{};
    };

    // The release number every virtual interface reports.
    static constexpr std::uint16_t kReleaseNumber = 0x0106;
    static HidAttributes AttributesOf(const Interface& device);
    Interface* FindLocked(const std::string& path);
    const Interface* FindLocked(const std::string& path) const;
    void RaiseLocked(DeviceEventKind kind, const Interface& device);

    mutable std::mutex mutex_;
    std::vector<Interface> interfaces_;
    std::vector<DeviceEvent> events_;
    std::shared_ptr<std::atomic<int>> openPorts_;
    EventFlag pending_;  // raised while events_ holds events
};

}  // namespace tarsel::sim
