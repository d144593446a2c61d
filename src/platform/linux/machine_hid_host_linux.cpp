/*
 * Each call builds a new LinuxHidHost, shared with no earlier caller.
 */
#include "platform/linux/linux_hid_host.h"
#include "platform/machine_hid_host.h"

namespace tarsel {

std::shared_ptr<HidHost> MakeMachineHidHost() {
    return std::make_shared<LinuxHidHost>();
}

}  // namespace tarsel
