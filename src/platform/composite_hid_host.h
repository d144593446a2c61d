#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_host.h"

namespace tarsel {

// Presents several hosts as one: their interfaces in host order, their events merged. This is
// how the virtual reader sits next to the machine's real readers.
class CompositeHidHost final : public HidHost {
  public:
    explicit CompositeHidHost(std::vector<std::shared_ptr<HidHost>> hosts);
    ~CompositeHidHost() override;
    CompositeHidHost(const CompositeHidHost&) = delete;
    CompositeHidHost& operator=(const CompositeHidHost&) = delete;

    std::vector<std::string> EnumeratePaths() override;
    OpenResult Open(const std::string& path) override;
    // Signalled while any host has events pending.
    EventHandle EventDescriptor() override;
    std::vector<DeviceEvent> TakeDeviceEvents() override;
    // Asked of the host that listed the path lately, else of the first host that knows it.
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override;
    // Asked as PeekAttributes is.
    std::optional<HidLocation> PeekLocation(const std::string& path) override;
    // Asked the same way.
    HidInterfaceInfo DescribeInterface(const std::string& path) override;
    // Asked the same way.
    std::optional<std::string> PeekDevice(const std::string& path) override;

  private:
    std::vector<std::shared_ptr<HidHost>> hosts_;
    std::mutex mutex_;
    std::map<std::string, HidHost*> ownerOfPath_;
    std::unique_ptr<EventMerge> events_;
};

}  // namespace tarsel
