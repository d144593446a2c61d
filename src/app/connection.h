#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_language.h"
#include "platform/hid_host.h"

// Connection management of the main window: ConnectReader, DisconnectReader, OnDeviceChange and
// the open of one path are members of CTarselDemoDlg, defined in connection.cpp. This header
// holds what they are made of.
namespace tarsel {

// One reader type the connect button looks for.
struct DeviceTypeEntry {
    std::string name;
    std::uint32_t productId = 0;
    std::uint32_t vendorId = 0;
};

// A device that arrived or left gets this long before the reader is opened or closed.
inline constexpr std::chrono::milliseconds kDeviceSettleTime{300};
// Time-out of the device-ID request that follows an open.
inline constexpr std::uint32_t kConnectDeviceIdTimeoutMs = 2000;

enum class DeviceAction { Connect, Disconnect };

// What a device notification asks for: an arrival or removal whose name holds the IDs of a
// known reader model ("VID_" and "PID_", each with four upper-case hex digits; case-sensitive,
// anywhere in the name) gives one action per matching model.
std::vector<DeviceAction> DeviceChangeActions(DeviceEventKind kind, std::string_view name);

// Nodes of these reader types that are present but that this user may not open.
std::vector<std::string> InaccessibleReaderPaths(std::span<const DeviceTypeEntry> types);

// The "No hid device found" advice; when a reader of one of the types is present but may not be
// opened, one more line names its node and the udev rule that grants access.
QString NoReaderAdvice(UiLanguage language, std::span<const DeviceTypeEntry> types);

}  // namespace tarsel
