#pragma once

#include <memory>

#include "platform/hid_host.h"

namespace tarsel {

// The HID host of the system the program was built for: hidraw and libudev on Linux, SetupDi and
// the HID class driver on Windows. The one place that chooses; the programs' main functions call
// it (or make the virtual reader's host instead) and pass the host on.
std::shared_ptr<HidHost> MakeMachineHidHost();

}  // namespace tarsel
