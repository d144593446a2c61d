// tarselctl: the command line beside tarsel-demo. No Qt and no window system, so it starts at
// once and runs over SSH.
#include <iostream>
#include <memory>

#include "cli/interrupt_watch.h"
#include "cli/tarselctl.h"
#include "platform/linux/linux_hid_host.h"
#include "sim/sim_hid_host.h"

namespace {

// The virtual reader presents itself as the first of the two known reader types, as it does in
// tarsel-demo --simulate.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = 0x5131;
constexpr std::uint16_t kVirtualReaderProductId = 0x2007;
constexpr std::uint8_t kRefusal = 0x4E;  // "N": any status but "Y" refuses

}  // namespace

int main(int argc, char** argv) {
    // First, so that every thread started later inherits the blocked signals.
    tarsel::cli::InterruptWatch interrupts;

    tarsel::cli::Environment environment;
    environment.out = &std::cout;
    environment.err = &std::cerr;
    environment.in = &std::cin;
    // With --simulate only the virtual reader is there: a trial run never touches a real one.
    environment.makeHost = [](const tarsel::cli::SimulateOptions* simulate) -> std::shared_ptr<tarsel::HidHost> {
        if (!simulate) return std::make_shared<tarsel::LinuxHidHost>();
        auto host = std::make_shared<tarsel::sim::SimHidHost>();
        auto reader = host->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId, kVirtualReaderProductId);
        if (simulate->refusing) reader->SetReplyStatus(kRefusal);
        return host;
    };
    environment.catchInterrupts = [&interrupts] { return interrupts.Catch(); };
    return tarsel::cli::RunTarselctl(argc, argv, environment);
}
