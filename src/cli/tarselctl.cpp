#include "cli/tarselctl.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/diff.h"
#include "link/hid_host_registry.h"

namespace tarsel::cli {

int RunTarselctl(int argc, const char* const* argv, const Environment& environment) {
    std::ostream& out = *environment.out;
    std::ostream& err = *environment.err;

    CLI::App app{"Configure USB magnetic-stripe and iButton card readers from a shell: settings "
                 "profiles read, applied and verified.",
                 "tarselctl"};
    app.set_version_flag("--version", std::string("tarselctl ") + TARSEL_VERSION);
    app.require_subcommand(1);
    // The reader options may also follow the command: tarselctl read --simulate.
    app.fallthrough();
    app.footer(
        "Exit status: 0 success, 1 a reader failed or does not hold what was applied (diff: the "
        "reader differs), 2 usage error or bad profile.");

    std::string device;
    bool simulate = false;
    SimulateOptions simulation;
    app.add_option("--device", device,
                   "The reader to use when several are present: its path, as list shows it")
        ->type_name("PATH");
    CLI::Option* simulateOption =
        app.add_flag("--simulate", simulate, "Use the virtual reader instead of the machine's readers");
    app.add_flag("--simulate-refusing", simulation.refusing,
                 "With --simulate: the virtual reader refuses every command (to see how failures "
                 "are reported)")
        ->needs(simulateOption);
    app.add_option("--simulate-state", simulation.stateFile,
                   "With --simulate: keep the virtual reader's settings in FILE (a profile) from "
                   "one run to the next")
        ->type_name("FILE")
        ->needs(simulateOption);

    CLI::App* list = app.add_subcommand(
        "list", "Every reader present: path, USB IDs, report lengths, version text, device ID");
    bool json = false;
    list->add_flag("--json", json, "Write one JSON array, for scripts");

    CLI::App* read = app.add_subcommand("read", "The reader's settings as a profile");
    std::string output;
    read->add_option("-o,--output", output, "Write the profile to FILE instead of standard output")
        ->type_name("FILE");

    CLI::App* apply = app.add_subcommand(
        "apply", "Send a profile with the apply-all commands, read it back and compare byte for byte");
    std::string profile;
    apply->add_option("FILE", profile, "The profile")->required();
    bool all = false;
    apply->add_flag("--all", all, "Apply to every reader present, one line of outcome each");
    CompareFirst compare;
    apply->add_flag("--force", compare.force, "Send even to a reader that already holds the profile");
    apply->add_flag("--dry-run", compare.dryRun,
                    "Send nothing: list the fields each reader holds differently, as diff does");

    CLI::App* diff = app.add_subcommand(
        "diff", "The fields the reader holds differently from a profile, one per line; exit 0 same, 1 different");
    std::string diffProfile;
    diff->add_option("FILE", diffProfile, "The profile; - for standard input")->required();

    CLI::App* defaults = app.add_subcommand("defaults", "Restore the factory settings (MSR and iButton)");

    CLI::App* send = app.add_subcommand("send", "One raw exchange: the bytes out, the reply (all until a second of silence) in hexadecimal");
    std::vector<std::string> hex;
    send->add_option("HEX", hex, "The bytes, as hexadecimal digit pairs (00 01 30)")->required();

    CLI::App* listen = app.add_subcommand(
        "listen", "Swipes and iButton numbers as JSON lines on standard output, until interrupted");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse the same way, with a success.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(error, out, err);
        }
        std::string what = error.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        err << "tarselctl: " << what << " (see tarselctl --help)\n";
        return kExitUsage;
    }

    std::shared_ptr<HidHost> host = environment.makeHost(simulate ? &simulation : nullptr);
    UseHidHost(host);
    const Session session{out, err, environment.in, host, device, environment.catchInterrupts};

    if (list->parsed()) return ListReaders(session, json);
    if (read->parsed()) return ReadProfile(session, output);
    if (apply->parsed()) return ApplyProfile(session, profile, all, compare);
    if (diff->parsed()) return DiffProfile(session, diffProfile);
    if (defaults->parsed()) return RestoreDefaults(session);
    if (send->parsed()) return SendRaw(session, hex);
    if (listen->parsed()) return Listen(session);
    return session.Usage("no command given");
}

}  // namespace tarsel::cli
