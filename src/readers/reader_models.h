#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The reader models both programs look for, by their USB IDs. Plain C++, no dependencies: the
// programs, the virtual reader and the packaging (through reader_models.def) share this one table.
namespace tarsel {

struct ReaderModel {
    std::string_view name;  // "hid1": what the connect button's messages call it
    std::uint16_t vendorId;
    std::uint16_t productId;
};

inline constexpr auto kReaderModels = std::to_array<ReaderModel>({
#define TARSEL_READER_MODEL(name, vendor, product) {#name, 0x##vendor, 0x##product},
#include "readers/reader_models.def"
#undef TARSEL_READER_MODEL
});

// The model of that name; a name the table lacks does not compile where a constant is needed.
constexpr const ReaderModel& ReaderModelNamed(std::string_view name) {
    for (const ReaderModel& model : kReaderModels) {
        if (model.name == name) return model;
    }
    throw "no reader model of that name";
}

// The model the virtual reader (--simulate) presents itself as: one the programs know, so that it
// is found like a real reader.
inline constexpr const ReaderModel& kVirtualReaderModel = kReaderModels.front();

constexpr bool IsKnownReaderModel(std::uint16_t vendorId, std::uint16_t productId) {
    for (const ReaderModel& model : kReaderModels) {
        if (model.vendorId == vendorId && model.productId == productId) return true;
    }
    return false;
}

}  // namespace tarsel
