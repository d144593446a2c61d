#include "link/hid_enum.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "link/hid_device.h"
#include "link/hid_host_registry.h"

namespace tarsel {

std::vector<std::string> HidEnumDevices(std::int32_t productId, std::int32_t vendorId) {
    std::vector<std::string> matches;
    // Held for the whole walk, and every path opened on it: a host swapped meanwhile can neither
    // vanish under the walk nor be asked about paths it never listed.
    const std::shared_ptr<HidHost> host = CurrentHidHostShared();
    for (const std::string& path : host->EnumeratePaths()) {
        DeviceHandle handle = HidOpenPath(*host, path);
        if (!handle) continue;  // held exclusively elsewhere, or no permission
        const std::optional<HidAttributes> attributes = handle->Attributes();
        handle.Close();
        if (!attributes) continue;
        // The 16-bit IDs widen to the arguments' type, so a value outside 0..0xFFFF never
        // matches.
        if (attributes->vendorId != vendorId || attributes->productId != productId) continue;
        if (std::find(matches.begin(), matches.end(), path) == matches.end()) {
            matches.push_back(path);
        }
    }
    return matches;
}

HidInterfaceInfo HidDescribeInterface(const std::string& path) {
    const std::shared_ptr<HidHost> host = CurrentHidHostShared();
    return host->DescribeInterface(path);
}

}  // namespace tarsel
