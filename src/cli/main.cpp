// tarselctl: the command line beside tarsel-demo. No Qt and no window system, so it starts at
// once and runs over SSH.
#include <iostream>
#include <memory>

#include "cli/interrupt_watch.h"
#include "cli/tarselctl.h"
#include "link/activity_log.h"
#include "sim/demo_activity.h"
#include "sim/sim_hid_host.h"

#if defined(_WIN32)
#include "platform/windows/windows_hid_host.h"
using MachineHidHost = tarsel::WindowsHidHost;
#else
#include "platform/linux/linux_hid_host.h"
using MachineHidHost = tarsel::LinuxHidHost;
#endif

namespace {

// The virtual reader presents itself as the first of the two known reader types, as it does in
// tarsel-demo --simulate.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = 0x5131;
constexpr std::uint16_t kVirtualReaderProductId = 0x2007;
constexpr std::uint8_t kRefusal = 0x4E;  // "N": any status but "Y" refuses
// Both sides report their data instead of typing it: MSR interface mode 1, iButton mode bit 0.
constexpr std::uint8_t kMsrHidCustom = 0x01;
constexpr std::uint8_t kIButtonHidCustom = 0x01;

}  // namespace

int main(int argc, char** argv) {
    // First, so that every thread started later inherits the blocked signals.
    tarsel::cli::InterruptWatch interrupts;
    // Someone swiping at the virtual reader while a trial listens; stopped before the host goes.
    std::unique_ptr<tarsel::sim::DemoActivity> demo;

    // Exchanges with readers run whether or not they can be logged; the user is told once.
    if (const auto warning = tarsel::LogUnavailableWarning()) {
        std::cerr << "tarselctl: warning: " << *warning << "\n";
    }

    tarsel::cli::Environment environment;
    environment.out = &std::cout;
    environment.err = &std::cerr;
    environment.in = &std::cin;
    // With --simulate only the virtual reader is there: a trial run never touches a real one.
    environment.makeHost = [&demo](const tarsel::cli::SimulateOptions* simulate) -> std::shared_ptr<tarsel::HidHost> {
        if (!simulate) return std::make_shared<MachineHidHost>();
        auto host = std::make_shared<tarsel::sim::SimHidHost>();
        auto reader = host->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId, kVirtualReaderProductId);
        if (simulate->refusing) reader->SetReplyStatus(kRefusal);
        if (simulate->listening) {
            // A virtual reader lives for one command, so nobody could switch it to reporting
            // first: for listen it starts that way, and a swipe and a touch come every 2 s.
            tarsel::sim::MsrSettings msr = reader->Msr();
            msr.interfaceByte = static_cast<std::uint8_t>((msr.interfaceByte & ~0x03) | kMsrHidCustom);
            reader->SetMsr(msr);
            tarsel::sim::IButtonSettings ibutton = reader->IButton();
            ibutton.modeByte |= kIButtonHidCustom;
            reader->SetIButton(ibutton);
            demo = std::make_unique<tarsel::sim::DemoActivity>(reader);
        }
        return host;
    };
    environment.interrupt = interrupts.Token();
    environment.interruptStatus = [&interrupts] { return interrupts.ExitStatus(); };
    const int status = tarsel::cli::RunTarselctl(argc, argv, environment);
    demo.reset();
    return status;
}
