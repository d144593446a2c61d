#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "platform/hid_host.h"

// Which of the machine's HID interfaces are readers tarselctl may talk to.
namespace tarsel::cli {

// One of the reader models the tool knows (readers/reader_models.h).
bool IsKnownReader(const HidAttributes& ids);

struct PresentInterface {
    std::string path;
    HidAttributes ids;
    bool known = false;    // one of the known reader models
    HidLocation location;  // empty fields when the host cannot tell
    // Names the USB device the interface belongs to (shared by its interfaces): the host's
    // device, else the port, else the interface's own path.
    std::string device;
};

// Every present interface whose IDs can be told, in enumeration order. IDs are read without
// opening the interface where the host can, so other people's devices (and readers this user
// may not open) are not touched.
std::vector<PresentInterface> PresentInterfaces(HidHost& host);

// One reader: the command interface of one USB device of a known type.
struct PresentReader {
    std::string path;
    HidAttributes ids;
    HidLocation location;
    // Why it could not be looked at (the interface could not be opened), None when it opened.
    // InUse counts as a command interface: only those are ever locked.
    OpenError openError = OpenError::None;
};

// The readers present, found as the main window finds them: a reader in keyboard mode has a
// keyboard interface beside its command interface under one USB device, and only the command
// interface is a reader (the keyboard one the system keeps for its own input). Interfaces of one
// USB device are told by PresentInterface::device; a device that shows only keyboard interfaces is
// no reader. Known interfaces are opened (and closed at once) to tell the keyboard ones.
std::vector<PresentReader> PresentReaders(HidHost& host);

// A reader named by --device: its node path (also through a symbolic link), the USB port path
// that list shows ("usb:1-2.3"), or its serial. Paths and ports are compared as the host's
// system compares device names (ignoring case on Windows). On failure, error says why (no match, or
// a serial that several readers share) and usageError tells whether the command line is at fault.
struct Selection {
    std::optional<PresentReader> reader;
    std::string error;
    bool usageError = false;
    Cause cause = Cause::NoSuchReader;  // why, on failure
};
Selection SelectReader(HidHost& host, const std::string& name);

// Why an interface could not be opened, in words; for a denied reader with the way to fix it.
std::string OpenErrorText(OpenError error);

// "5131:2007"
std::string UsbIds(const HidAttributes& ids);

}  // namespace tarsel::cli
