#pragma once

#include <memory>

#include "platform/hid_host.h"

namespace tarsel {

// The process-wide HID host that the device link uses. main() and the tests choose it; until
// then the link sees no devices at all. Callers hold the host they get for as long as they use
// it, since another one may be chosen meanwhile.
void UseHidHost(std::shared_ptr<HidHost> host);
std::shared_ptr<HidHost> CurrentHidHostShared();

}  // namespace tarsel
