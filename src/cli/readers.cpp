#include "cli/readers.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/file_names.h"
#include "platform/system.h"
#include "platform/udev_rule.h"
#include "readers/reader_models.h"

namespace tarsel::cli {

bool IsKnownReader(const HidAttributes& ids) {
    return IsKnownReaderModel(ids.vendorId, ids.productId);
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
        if (seen) continue;
        HidLocation location = host.PeekLocation(path).value_or(HidLocation{});
        std::string device =
            host.PeekDevice(path).value_or(location.port.empty() ? path : location.port);
        found.push_back({path, *ids, IsKnownReader(*ids), std::move(location), std::move(device)});
    }
    return found;
}

std::vector<PresentReader> PresentReaders(HidHost& host) {
    struct Device {
        std::string key;  // PresentInterface::device
        std::optional<PresentReader> usable;
        std::optional<PresentReader> failed;
        bool anyInterface = false;
    };
    std::vector<Device> devices;
    for (const PresentInterface& interface : PresentInterfaces(host)) {
        if (!interface.known) continue;
        const std::string& key = interface.device;
        auto device = std::find_if(devices.begin(), devices.end(),
                                   [&](const Device& d) { return d.key == key; });
        if (device == devices.end())
            device = devices.insert(devices.end(), Device{key, {}, {}, false});
        if (device->usable) continue;  // one reader per USB device: the first command interface
        OpenResult opened = host.Open(interface.path);
        if (opened.port) opened.port->Close();
        if (opened.error == OpenError::HeldBySystem) continue;
        PresentReader reader{interface.path, interface.ids, interface.location, opened.error};
        if (opened.port || opened.error == OpenError::InUse) {
            device->usable = std::move(reader);
        } else if (!device->failed) {
            device->failed = std::move(reader);
        }
    }
    std::vector<PresentReader> readers;
    for (Device& device : devices) {
        if (device.usable) {
            readers.push_back(std::move(*device.usable));
        } else if (device.failed) {
            readers.push_back(std::move(*device.failed));
        }
    }
    return readers;
}

Selection SelectReader(HidHost& host, const std::string& name) {
    const std::vector<PresentReader> readers = PresentReaders(host);
    // A link (/dev/serial-like names a udev rule made, say) or any other name of the node stands
    // for the node itself: nodes are matched by their device number, not by a resolved path.
    const std::optional<NodeIdentity> node = NodeIdentityOf(name);
    const auto sameNode = [&node](const std::string& path) {
        return node && NodeIdentityOf(path) == node;
    };
    for (const PresentReader& reader : readers) {
        if (host.SameName(reader.path, name) || sameNode(reader.path) ||
            (!reader.location.port.empty() && host.SameName(reader.location.port, name))) {
            return {reader, {}, false, Cause::NoSuchReader};
        }
    }
    std::vector<const PresentReader*> bySerial;
    for (const PresentReader& reader : readers) {
        if (!reader.location.serial.empty() && reader.location.serial == name)
            bySerial.push_back(&reader);
    }
    if (bySerial.size() == 1) return {*bySerial.front(), {}, false, Cause::NoSuchReader};
    if (bySerial.size() > 1) {
        // Readers of one batch often carry one serial: only the port tells them apart then.
        std::string paths;
        for (const PresentReader* reader : bySerial) {
            paths +=
                (paths.empty() ? "" : ", ") + reader->path + " (" +
                (reader->location.port.empty() ? std::string("no port") : reader->location.port) +
                ")";
        }
        return {std::nullopt,
                "serial " + name + " is shared by " + std::to_string(bySerial.size()) +
                    " readers (" + paths + "); pick one by its port or path",
                true, Cause::SharedSerial};
    }
    // Commands are written only to the reader types this tool knows, never to whatever other
    // HID device a mistyped path names; a reader's keyboard interface is not its command one.
    for (const PresentInterface& interface : PresentInterfaces(host)) {
        if (!host.SameName(interface.path, name) && !sameNode(interface.path)) continue;
        if (!interface.known) {
            return {std::nullopt, "not a known reader (USB " + UsbIds(interface.ids) + ")", false,
                    Cause::NotAReader};
        }
        return {std::nullopt, OpenErrorText(OpenError::HeldBySystem), false, Cause::NotAReader};
    }
    return {std::nullopt,
            "no such reader present (give its path, port or serial as list shows them)", false,
            Cause::NoSuchReader};
}

std::string OpenErrorText(OpenError error) {
    switch (error) {
        case OpenError::AccessDenied:
            if (MachineHidAccessControl() == HidAccessControl::SystemPolicy) {
                return "permission denied - the system refuses this user access to the reader (a "
                       "security or "
                       "device-installation policy); ask the administrator of this computer";
            }
            // Worded for both: an installed package (the rule is in place; a login at the machine
            // gives access) and a build tree (the rule is installed by hand, as the README shows).
            return std::string("permission denied - needs the udev rule ") + kUdevRuleName +
                   ", which the package installs in " + kUdevRuleDirectory +
                   " (without the package: see README)";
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
