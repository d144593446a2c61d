#include "cli/tarselctl.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/diff.h"
#include "link/activity_log.h"

namespace tarsel::cli {
namespace {

// -v: every exchange's TX and RX lines, as the log has them, on the error stream for the run.
class ExchangeEcho {
  public:
    ExchangeEcho(bool on, std::ostream& err) : on_(on) {
        if (on_) LogSetEcho([&err](const std::string& line) { err << line << '\n'; });
    }
    ~ExchangeEcho() {
        if (on_) LogSetEcho(nullptr);
    }
    ExchangeEcho(const ExchangeEcho&) = delete;
    ExchangeEcho& operator=(const ExchangeEcho&) = delete;

  private:
    bool on_;
};

}  // namespace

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
        "reader differs), 2 usage error or bad profile, 130 interrupted (Ctrl-C), 143 terminated "
        "(SIGTERM).");

    std::string device;
    bool simulate = false;
    bool verbose = false;
    SimulateOptions simulation;
    app.add_option("-d,--device", device,
                   "The reader to use when several are present: its path (or a link to it), its USB "
                   "port (usb:1-2.3) or its serial, as list shows them")
        ->type_name("READER");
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
    app.add_flag("-v,--verbose", verbose, "Show every exchange with the reader (the log's TX and RX lines) on "
                                          "standard error");

    CLI::App* list = app.add_subcommand(
        "list", "Every reader present: path, USB IDs, port, serial, report lengths, version text, device ID");
    bool listJson = false;
    list->add_flag("--json", listJson, "Write one JSON array, for scripts");

    CLI::App* read = app.add_subcommand("read", "The reader's settings as a profile");
    std::string output;
    read->add_option("-o,--output", output,
                     "Write the profile to FILE (safely: the old file stays whole until the new one is "
                     "complete) instead of standard output; - is standard output")
        ->type_name("FILE");

    CLI::App* apply = app.add_subcommand(
        "apply", "Send a profile with the apply-all commands, read it back and compare byte for byte");
    std::string profile;
    apply->add_option("FILE", profile, "The profile; - reads it from standard input")->required();
    ApplyOptions applyOptions;
    apply->add_flag("--all", applyOptions.allReaders, "Apply to every reader present, one line of outcome each");
    apply->add_flag("--set-device-id", applyOptions.setDeviceId,
                    "Also write the profile's device ID (otherwise every reader keeps its own); refused "
                    "with --all when several readers are present");
    apply->add_flag("--force", applyOptions.force, "Send even to a reader that already holds the profile");
    apply->add_flag("--dry-run", applyOptions.dryRun,
                    "Send nothing: list the fields each reader holds differently, as diff does");
    bool applyJson = false;
    apply->add_flag("--json", applyJson, "Each reader's outcome as one JSON object per line");

    CLI::App* diff = app.add_subcommand(
        "diff", "The fields the reader holds differently from a profile, one per line; exit 0 same, 1 different");
    std::string diffProfile;
    diff->add_option("FILE", diffProfile, "The profile; - for standard input")->required();
    bool diffJson = false;
    diff->add_flag("--json", diffJson, "The outcome as one JSON object");

    CLI::App* defaults = app.add_subcommand("defaults", "Restore the factory settings (MSR and iButton)");
    bool defaultsJson = false;
    defaults->add_flag("--json", defaultsJson, "The outcome as one JSON object");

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

    simulation.listening = listen->parsed();
    std::shared_ptr<HidHost> host = environment.makeHost(simulate ? &simulation : nullptr);
    CancelToken neverRaised;
    Session session{out,
                    err,
                    environment.in,
                    host,
                    device,
                    environment.interrupt ? environment.interrupt : &neverRaised,
                    environment.interruptStatus,
                    environment.now};
    const ExchangeEcho echo(verbose, err);

    int status = kExitOk;
    if (list->parsed()) {
        status = ListReaders(session, listJson);
    } else if (read->parsed()) {
        status = ReadProfile(session, output);
    } else if (apply->parsed()) {
        session.json = applyJson;
        status = ApplyProfile(session, profile, applyOptions);
    } else if (diff->parsed()) {
        session.json = diffJson;
        status = DiffProfile(session, diffProfile);
    } else if (defaults->parsed()) {
        session.json = defaultsJson;
        status = RestoreDefaults(session);
    } else if (send->parsed()) {
        status = SendRaw(session, hex);
    } else if (listen->parsed()) {
        status = Listen(session);
    } else {
        return session.Usage("no command given");
    }
    // What could not be written to standard output is a failure like any other (a full disk
    // must not pass for a saved profile).
    out.flush();
    if (!out.good() && status == kExitOk) {
        err << "tarselctl: standard output: cannot be written\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace tarsel::cli
