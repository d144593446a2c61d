#pragma once

#include <cstdint>
#include <span>

#include "verdict.h"

// One check per parser of device or user bytes. Each runs the parser on one input and checks
// what it must guarantee, not only that it survives: outputs left alone unless it succeeds,
// frames that agree with their length field, nothing joined past the caller's room, round trips
// that give back what went in. The fuzzers and the seed replay test share them.
namespace tarsel::fuzz {

using Input = std::span<const std::uint8_t>;

Verdict CheckReportDescriptor(Input input);
Verdict CheckFrameJoin(Input input);
Verdict CheckDataReports(Input input);
Verdict CheckRawReceive(Input input);
Verdict CheckSettingsBlocks(Input input);
Verdict CheckHexInput(Input input);
Verdict CheckProfile(Input input);

}  // namespace tarsel::fuzz
