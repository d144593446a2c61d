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
        OpenError why = OpenError::None;
        DeviceHandle handle = HidOpenPath(*host, path, &why);
        std::optional<HidAttributes> attributes;
        if (handle) {
            attributes = handle->Attributes();
            handle.Close();
        } else if (why == OpenError::InUse) {
            // A reader in use (by this program, which is looking again after a hot-plug, or by
            // another) is still present: only a command interface is ever locked, so it is
            // listed by the IDs the host tells without opening it.
            attributes = host->PeekAttributes(path);
        }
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
