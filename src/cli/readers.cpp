#include "cli/readers.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace tarsel::cli {

bool IsKnownReader(const HidAttributes& ids) {
    return std::any_of(kKnownReaderTypes.begin(), kKnownReaderTypes.end(), [&](const ReaderType& type) {
        return ids.vendorId == type.vendorId && ids.productId == type.productId;
    });
}

std::vector<PresentInterface> PresentInterfaces(HidHost& host) {
    std::vector<PresentInterface> found;
    for (const std::string& path : host.EnumeratePaths()) {
        std::optional<HidAttributes> ids = host.PeekAttributes(path);
        if (!ids) {
            // This host cannot tell without opening; a node nobody may open stays unnamed.
            OpenResult opened = host.Open(path);
            if (!opened.port) continue;
            ids = opened.port->Attributes();
            opened.port->Close();
            if (!ids) continue;
        }
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [&](const PresentInterface& p) { return p.path == path; });
        if (!seen) found.push_back({path, *ids, IsKnownReader(*ids)});
    }
    return found;
}

std::vector<PresentInterface> PresentReaders(HidHost& host) {
    std::vector<PresentInterface> readers = PresentInterfaces(host);
    std::erase_if(readers, [](const PresentInterface& p) { return !p.known; });
    return readers;
}

std::string OpenErrorText(OpenError error) {
    switch (error) {
        case OpenError::AccessDenied:
            return "permission denied - install the udev rule packaging/70-tarsel-demo.rules (see README)";
        case OpenError::NotFound:
            return "not found (unplugged?)";
        case OpenError::HeldBySystem:
            return "a keyboard or mouse interface, kept by the system for its own input";
        case OpenError::InUse:
            return "in use by another program: disconnect it in tarsel-demo first";
        case OpenError::None:
        case OpenError::Other:
            break;
    }
    return "cannot be opened";
}

std::string UsbIds(const HidAttributes& ids) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", ids.vendorId, ids.productId);
    return text;
}

}  // namespace tarsel::cli
