// tarselctl: the command line beside tarsel-demo. No Qt and no window system, so it starts at
// once and runs over SSH.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/interrupt_watch.h"
#include "cli/tarselctl.h"
#include "platform/linux/linux_hid_host.h"
#include "profile/profile.h"
#include "sim/sim_hid_host.h"

namespace {

// The virtual reader presents itself as the first of the two known reader types, as it does in
// tarsel-demo --simulate.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = 0x5131;
constexpr std::uint16_t kVirtualReaderProductId = 0x2007;
constexpr std::uint8_t kRefusal = 0x4E;  // "N": any status but "Y" refuses

// The settings of a run before, when there was one. A file that is there but holds no profile is
// left as it is: said once, and the virtual reader starts with the factory settings.
bool LoadVirtualReader(tarsel::sim::VirtualReader& reader, const std::string& path) {
    if (!std::filesystem::exists(path)) return true;
    const tarsel::ProfileLoad load = tarsel::ReadProfileFile(path);
    if (!load.profile) {
        std::cerr << "tarselctl: " << path << ": " << load.error.Text()
                  << " (the virtual reader starts with the factory settings; the file is left as "
                     "it is)\n";
        return false;
    }
    const auto msr = load.profile->msr.ToBytes();
    const auto ibutton = load.profile->ibutton.ToBytes();
    reader.SetMsr(tarsel::sim::MsrSettings::FromBlock(msr));
    reader.SetIButton(tarsel::sim::IButtonSettings::FromBlock(ibutton));
    return true;
}

bool KeepVirtualReader(const tarsel::sim::VirtualReader& reader, const std::string& path) {
    const tarsel::sim::Bytes msr = reader.Msr().ToBlock();
    const tarsel::sim::Bytes ibutton = reader.IButton().ToBlock();
    const tarsel::Profile profile{tarsel::MsrParamBlock::FromBytes(msr),
                                  tarsel::IButtonParamBlock::FromBytes(ibutton)};
    tarsel::ProfileError error;
    if (tarsel::WriteProfileFile(path, profile, &error)) return true;
    std::cerr << "tarselctl: " << path
              << ": the virtual reader's settings cannot be kept: " << error.Text() << '\n';
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // First, so that every thread started later inherits the blocked signals.
    tarsel::cli::InterruptWatch interrupts;

    tarsel::cli::Environment environment;
    environment.out = &std::cout;
    environment.err = &std::cerr;
    environment.in = &std::cin;
    // With --simulate only the virtual reader is there: a trial run never touches a real one.
    // With --simulate-state, the virtual reader whose settings are kept at the end.
    std::shared_ptr<tarsel::sim::VirtualReader> keptReader;
    std::string stateFile;
    environment.makeHost = [&](const tarsel::cli::SimulateOptions* simulate) -> std::shared_ptr<tarsel::HidHost> {
        if (!simulate) return std::make_shared<tarsel::LinuxHidHost>();
        auto host = std::make_shared<tarsel::sim::SimHidHost>();
        auto reader = host->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId, kVirtualReaderProductId);
        if (simulate->refusing) reader->SetReplyStatus(kRefusal);
        if (!simulate->stateFile.empty() && LoadVirtualReader(*reader, simulate->stateFile)) {
            keptReader = reader;
            stateFile = simulate->stateFile;
        }
        return host;
    };
    environment.catchInterrupts = [&interrupts] { return interrupts.Catch(); };
    int status = tarsel::cli::RunTarselctl(argc, argv, environment);
    const bool kept = !keptReader || KeepVirtualReader(*keptReader, stateFile);
    if (!kept && status == tarsel::cli::kExitOk) {
        status = tarsel::cli::kExitFailure;
    }
    return status;
}
