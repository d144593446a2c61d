/*
 * Builds the shared start of a reader's report line, as text or as JSON, leaving out whatever is
 * unknown.
 */
#include "cli/reader_line.h"

#include "cli/commands.h"

namespace tarsel::cli {

std::string ReaderHead(const PresentReader& reader, std::optional<std::uint16_t> deviceId) {
    std::string head = reader.path;
    if (!reader.location.port.empty()) head += "  port " + reader.location.port;
    if (!reader.location.serial.empty()) head += "  serial " + reader.location.serial;
    // Tests presence, not value, so a device ID of 0 is still shown.
    if (deviceId) head += "  device ID " + DeviceIdText(*deviceId);
    return head;
}

OrderedJson ReaderHeadJson(const PresentReader& reader, std::optional<std::uint16_t> deviceId) {
    // Callers add their own members after these, so the order set here leads the line.
    OrderedJson line = OrderedJson::object();
    line["reader"] = reader.path;
    if (!reader.location.port.empty()) line["port"] = reader.location.port;
    if (!reader.location.serial.empty()) line["serial"] = reader.location.serial;
    if (deviceId) line["deviceId"] = DeviceIdText(*deviceId);
    return line;
}

}  // namespace tarsel::cli
