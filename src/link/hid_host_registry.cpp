/*
 * Guards one shared host pointer with a mutex; callers get their own reference, which outlives a
 * swap.
 */
#include "link/hid_host_registry.h"

#include <mutex>

namespace tarsel {
namespace {

// Stands in until a real host is chosen: nothing present, nothing opens.
class NoDevicesHost final : public HidHost {
  public:
    std::vector<std::string> EnumeratePaths() override { return {}; }
    OpenResult Open(const std::string&) override { return {nullptr, OpenError::NotFound}; }
    EventHandle EventDescriptor() override { return kNoEventHandle; }
    std::vector<DeviceEvent> TakeDeviceEvents() override { return {}; }
};

std::mutex registryMutex;
std::shared_ptr<HidHost> currentHost;

}  // namespace

void UseHidHost(std::shared_ptr<HidHost> host) {
    std::lock_guard lock(registryMutex);
    // An old host nobody else holds is destroyed under the lock, so its destructor must not call
    // back here.
    currentHost = std::move(host);
}

std::shared_ptr<HidHost> CurrentHidHostShared() {
    std::lock_guard lock(registryMutex);
    // Also replaces a null given to UseHidHost, so callers can dereference the result unchecked.
    if (!currentHost) currentHost = std::make_shared<NoDevicesHost>();
    return currentHost;
}

}  // namespace tarsel
