#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bytes in JSON without losing any: a JSON string when the bytes are UTF-8 (JSON strings can hold
// nothing else), otherwise {"hex": "C4E3"}. Used by profiles and by tarselctl's JSON output.
namespace tarsel {

using OrderedJson = nlohmann::ordered_json;

bool IsUtf8(std::span<const std::uint8_t> bytes);

// Two upper-case hexadecimal digits per byte, nothing between them.
std::string HexDigits(std::span<const std::uint8_t> bytes);

// Pairs of hexadecimal digits (either case) to bytes; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> BytesFromHexDigits(std::string_view digits);

// The JSON key of the hexadecimal form.
inline constexpr const char* kHexKey = "hex";

OrderedJson BytesToJsonText(std::span<const std::uint8_t> bytes);

}  // namespace tarsel
