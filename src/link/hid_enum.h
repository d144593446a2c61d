#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid_host.h"

namespace tarsel {

// Paths of the present HID interfaces whose vendor and product IDs match, in enumeration order,
// each once. Note the order of the arguments: the product ID comes first. Every candidate is
// opened, inspected and closed again; interfaces that cannot be opened are skipped, except one
// in use (OpenError::InUse), which is listed by the IDs the host peeks.
std::vector<std::string> HidEnumDevices(std::int32_t productId, std::int32_t vendorId);

// What the interface at path is (IDs, interface number, product name, keyboard or not), as far
// as the current HID host can tell without opening it; for telling listed paths apart.
HidInterfaceInfo HidDescribeInterface(const std::string& path);

}  // namespace tarsel
