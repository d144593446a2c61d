#include <algorithm>
#include <array>

#include "checks.h"
#include "protocol/ibutton_commands.h"
#include "protocol/msr_commands.h"

namespace tarsel::fuzz {
namespace {

// The first Size bytes of input, zero-filled after its end: what a block read from input must
// give back, as a short reply's zero-filled work area reads.
template <std::size_t Size>
std::array<std::uint8_t, Size> ZeroFilled(Input input) {
    std::array<std::uint8_t, Size> bytes{};
    std::copy_n(input.begin(), std::min(input.size(), Size), bytes.begin());
    return bytes;
}

template <typename Block>
void CheckRoundTrip(Input input, Verdict& verdict, const char* bytesBack, const char* blockBack) {
    const Block block = Block::FromBytes(input);
    const auto bytes = block.ToBytes();
    verdict.Require(bytes == ZeroFilled<Block::kSize>(input), bytesBack);
    verdict.Require(Block::FromBytes(bytes) == block, blockBack);
}

}  // namespace

// Every byte of both settings blocks is a field of its own, so bytes -> block -> bytes gives
// back exactly what was read, and block -> bytes -> block the same block.
Verdict CheckSettingsBlocks(Input input) {
    Verdict verdict;
    CheckRoundTrip<MsrParamBlock>(input, verdict, "MSR block: bytes -> block -> same bytes",
                                  "MSR block: block -> bytes -> same block");
    CheckRoundTrip<IButtonParamBlock>(input, verdict, "iButton block: bytes -> block -> same bytes",
                                      "iButton block: block -> bytes -> same block");
    return verdict;
}

}  // namespace tarsel::fuzz
