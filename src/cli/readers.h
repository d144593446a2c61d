#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid_host.h"

// Which of the machine's HID interfaces are readers tarselctl may talk to.
namespace tarsel::cli {

struct ReaderType {
    std::uint16_t vendorId;
    std::uint16_t productId;
};

// The two reader types the tool knows, in the order the main window looks for them.
inline constexpr std::array<ReaderType, 2> kKnownReaderTypes = {{
    {0x5131, 0x2007},
    {0x0483, 0x572B},
}};

bool IsKnownReader(const HidAttributes& ids);

struct PresentInterface {
    std::string path;
    HidAttributes ids;
    bool known = false;  // one of kKnownReaderTypes
};

// Every present interface whose IDs can be told, in enumeration order. IDs are read without
// opening the interface where the host can, so other people's devices (and readers this user
// may not open) are not touched.
std::vector<PresentInterface> PresentInterfaces(HidHost& host);

// The known readers among them.
std::vector<PresentInterface> PresentReaders(HidHost& host);

// Why an interface could not be opened, in words; for a denied reader with the way to fix it.
std::string OpenErrorText(OpenError error);

// "5131:2007"
std::string UsbIds(const HidAttributes& ids);

}  // namespace tarsel::cli
