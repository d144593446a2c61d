#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel {

// Paths of the present HID interfaces whose vendor and product IDs match, in enumeration order,
// each once. Note the order of the arguments: the product ID comes first. Every candidate is
// opened, inspected and closed again; interfaces that cannot be opened are skipped, except one
// in use (OpenError::InUse), which is listed by the IDs the host peeks.
std::vector<std::string> HidEnumDevices(std::int32_t productId, std::int32_t vendorId);

}  // namespace tarsel
