// tarselctl: the command line beside tarsel-demo. No Qt and no window system, so it starts at
// once and runs over SSH.
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/interrupt_watch.h"
#include "cli/messages.h"
#include "cli/tarselctl.h"
#include "link/activity_log.h"
#include "platform/file_names.h"
#include "platform/machine_hid_host.h"
#include "platform/program_start.h"
#include "platform/system.h"
#include "profile/profile.h"
#include "readers/reader_models.h"
#include "sim/demo_activity.h"
#include "sim/sim_hid_host.h"

namespace {

// The virtual reader presents itself as one of the known reader models, as it does in
// tarsel-demo --simulate.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = tarsel::kVirtualReaderModel.vendorId;
constexpr std::uint16_t kVirtualReaderProductId = tarsel::kVirtualReaderModel.productId;
constexpr std::uint8_t kRefusal = 0x4E;  // "N": any status but "Y" refuses
// Both sides report their data instead of typing it: MSR interface mode 1, iButton mode bit 0.
constexpr std::uint8_t kMsrHidCustom = 0x01;
constexpr std::uint8_t kIButtonHidCustom = 0x01;

// The settings of a run before, when there was one. A file that is there but holds no profile is
// left as it is: said once, and the virtual reader starts with the factory settings.
bool LoadVirtualReader(tarsel::sim::VirtualReader& reader, const std::string& path, bool created) {
    std::error_code ignored;
    if (created || !std::filesystem::exists(tarsel::PathFromUtf8(path), ignored)) return true;
    const tarsel::ProfileLoad load = tarsel::ReadProfileFile(path);
    if (!load.profile) {
        std::cerr << "tarselctl: " << tarsel::cli::OneLineText(path + ": " + load.error.Text())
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

// Both blocks of the virtual reader, to tell whether a run changed them.
tarsel::sim::Bytes VirtualReaderBlocks(const tarsel::sim::VirtualReader& reader) {
    tarsel::sim::Bytes blocks = reader.Msr().ToBlock();
    const tarsel::sim::Bytes ibutton = reader.IButton().ToBlock();
    blocks.insert(blocks.end(), ibutton.begin(), ibutton.end());
    return blocks;
}

// The state file as named, or the file a link names: it is the user's own, and written through.
std::string StateFilePath(const std::string& named) {
    std::error_code error;
    const std::filesystem::path path = tarsel::PathFromUtf8(named);
    if (!std::filesystem::is_symlink(path, error)) return named;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? named : tarsel::Utf8FromPath(target);
}

bool KeepVirtualReader(const tarsel::sim::VirtualReader& reader, const std::string& path) {
    const tarsel::sim::Bytes msr = reader.Msr().ToBlock();
    const tarsel::sim::Bytes ibutton = reader.IButton().ToBlock();
    const tarsel::Profile profile{tarsel::MsrParamBlock::FromBytes(msr),
                                  tarsel::IButtonParamBlock::FromBytes(ibutton)};
    tarsel::ProfileError error;
    if (tarsel::WriteProfileFile(path, profile, &error)) return true;
    std::cerr << "tarselctl: "
              << tarsel::cli::OneLineText(
                     path + ": the virtual reader's settings cannot be kept: " + error.Text())
              << '\n';
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // UTF-8 arguments and exact bytes on standard output, whatever the system.
    tarsel::ProgramArguments arguments(argc, argv);
    const tarsel::StandardStreams streams;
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
    // With --simulate-state, the virtual reader whose settings are kept at the end.
    std::shared_ptr<tarsel::sim::VirtualReader> keptReader;
    std::string stateFile;
    tarsel::sim::Bytes startBlocks;
    // A second run on one state file finds its virtual reader in use, as it would a real one.
    std::unique_ptr<tarsel::ExclusiveFileLock> stateLock;
    // With a kept virtual reader the output waits until its settings are kept, so that a run the
    // output cannot be written for (a closed pipe) still keeps what the reader holds.
    std::ostringstream heldOutput;
    std::streambuf* const standardOutput = std::cout.rdbuf();
    environment.makeHost =
        [&](const tarsel::cli::SimulateOptions* simulate) -> std::shared_ptr<tarsel::HidHost> {
        if (!simulate) return tarsel::MakeMachineHidHost();
        auto host = std::make_shared<tarsel::sim::SimHidHost>();
        auto reader =
            host->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId, kVirtualReaderProductId);
        if (simulate->refusing) reader->SetReplyStatus(kRefusal);
        if (!simulate->stateFile.empty()) {
            const std::string path = StateFilePath(simulate->stateFile);
            stateLock = std::make_unique<tarsel::ExclusiveFileLock>(tarsel::PathFromUtf8(path));
            if (stateLock->Result() == tarsel::ExclusiveFileLock::State::Busy) {
                host->SetOpenable(kVirtualReaderPath, false, tarsel::OpenError::InUse);
            } else if (LoadVirtualReader(*reader, path, stateLock->Created())) {
                keptReader = reader;
                stateFile = path;
                startBlocks = VirtualReaderBlocks(*reader);
                if (!simulate->runsUntilStopped) std::cout.rdbuf(heldOutput.rdbuf());
            }
        }
        if (simulate->listening) {
            // A virtual reader lives for one command, so nobody could switch it to reporting
            // first: for listen it starts that way, and a swipe and a touch come every 2 s. A
            // reader kept with --simulate-state keeps its own modes: it is the reader it was.
            if (!keptReader) {
                tarsel::sim::MsrSettings msr = reader->Msr();
                msr.interfaceByte =
                    static_cast<std::uint8_t>((msr.interfaceByte & ~0x03) | kMsrHidCustom);
                reader->SetMsr(msr);
                tarsel::sim::IButtonSettings ibutton = reader->IButton();
                ibutton.modeByte |= kIButtonHidCustom;
                reader->SetIButton(ibutton);
            }
            demo = std::make_unique<tarsel::sim::DemoActivity>(reader);
        }
        return host;
    };
    environment.interrupt = interrupts.Token();
    environment.interruptStatus = [&interrupts] { return interrupts.ExitStatus(); };
    int status = tarsel::cli::RunTarselctl(arguments.Count(), arguments.Pointers(), environment);
    demo.reset();
    // The virtual reader's settings are kept after an interrupted apply too: they are what it
    // holds, whole blocks only. A run that changed nothing leaves the file alone; a file only the
    // lock made goes again when nothing was kept in it, so that no empty file is left for the
    // next run to refuse.
    const bool changed = keptReader && VirtualReaderBlocks(*keptReader) != startBlocks;
    const bool kept = !changed || KeepVirtualReader(*keptReader, stateFile);
    if (keptReader && (!changed || !kept) && stateLock->Created()) {
        std::error_code ignored;
        std::filesystem::remove(tarsel::PathFromUtf8(stateFile), ignored);
    }
    stateLock.reset();
    if (!kept && status == tarsel::cli::kExitOk) {
        status = tarsel::cli::kExitFailure;
    }
    std::cout.rdbuf(standardOutput);
    const std::string held = heldOutput.str();
    if (!held.empty() && !(std::cout << held << std::flush) && status == tarsel::cli::kExitOk) {
        std::cerr << "tarselctl: standard output: cannot be written\n";
        status = tarsel::cli::kExitFailure;
    }
    return status;
}
