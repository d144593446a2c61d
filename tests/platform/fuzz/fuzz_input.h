#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarsel::fuzz {

// Takes a fuzz input apart from the front. Past the end every byte reads 0 and every run is
// empty, so any input, however short, means something.
class FuzzInput {
  public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t TakeByte() {
        if (bytes_.empty()) return 0;
        const std::uint8_t byte = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return byte;
    }
    // Big-endian, as the reader's own length fields.
    std::uint16_t TakeWord() {
        const std::uint16_t high = TakeByte();
        return static_cast<std::uint16_t>(high << 8 | TakeByte());
    }
    // At most count bytes: fewer when the input ends first.
    std::span<const std::uint8_t> TakeBytes(std::size_t count) {
        const std::size_t taken = std::min(count, bytes_.size());
        const auto run = bytes_.first(taken);
        bytes_ = bytes_.subspan(taken);
        return run;
    }
    std::span<const std::uint8_t> Rest() const { return bytes_; }
    bool Empty() const { return bytes_.empty(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace tarsel::fuzz
