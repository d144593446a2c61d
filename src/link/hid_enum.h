#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel {

// Paths of the present HID interfaces whose vendor and product IDs match, in enumeration order,
// each once. Note the order of the arguments: the product ID comes first. Every candidate is
// opened, inspected and closed again; interfaces that cannot be opened are skipped.
std::vector<std::string> HidEnumDevices(std::int32_t productId, std::int32_t vendorId);

}  // namespace tarsel
