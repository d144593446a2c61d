#include "cli/tarselctl.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/diff.h"
#include "cli/messages.h"
#include "cli/reader_status.h"
#include "cli/reader_watch.h"
#include "link/activity_log.h"
#include "platform/system.h"

namespace tarsel::cli {
namespace {

// -v: every exchange's TX and RX lines, as the log has them, on the error stream for the run.
class ExchangeEcho {
  public:
    // The echo keeps a reference to err, so the stream has to outlive this object. Without -v
    // neither the constructor nor the destructor touches the log's echo, which is one for the
    // whole process.
    ExchangeEcho(bool on, std::ostream& err) : on_(on) {
        if (on_) LogSetEcho([&err](const std::string& line) { err << line << '\n'; });
    }
    // Clearing the echo here covers every way out of the run, early returns and exceptions
    // included; otherwise the log would go on calling a function that refers to a stream of a
    // finished run.
    ~ExchangeEcho() {
        if (on_) LogSetEcho(nullptr);
    }
    ExchangeEcho(const ExchangeEcho&) = delete;
    ExchangeEcho& operator=(const ExchangeEcho&) = delete;

  private:
    bool on_;
};

// The distance between two words in single-character edits (insert, delete, replace, swap of
// two neighbours), to name the command a typo was meant to be.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// A word is close to a command when two edits or fewer turn one into the other (one for the
// shortest), or when it starts the command.
constexpr std::size_t kCloseEdits = 2;

// What a command line says where a command should stand, when that is no command: the first word
// that is neither an option nor the value of one of valued (the options before the command that
// take a value). "" when the line is fine there, or has nothing there (CLI11 then says what is
// missing).
std::string CommandWordFault(int argc, const char* const* argv,
                             const std::vector<std::string>& commands,
                             const std::vector<std::string>& valued) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (word.size() > 1 && word[0] == '-') {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const bool takesValue = std::find(valued.begin(), valued.end(), name) != valued.end();
            if (takesValue && equals != std::string::npos && equals + 1 == word.size()) {
                return name + "= gives no value: write " + name + " VALUE or " + name + "=VALUE";
            }
            if (takesValue && equals == std::string::npos) ++i;
            continue;
        }
        if (std::find(commands.begin(), commands.end(), word) != commands.end()) return "";
        std::string meant;
        std::size_t best = kCloseEdits + 1;
        for (const std::string& command : commands) {
            const std::size_t limit = command.size() <= 4 ? 1 : kCloseEdits;
            const std::size_t distance = EditDistance(word, command);
            const bool starts = !word.empty() && command.rfind(word, 0) == 0;
            if ((distance <= limit || starts) && distance < best) {
                best = distance;
                meant = command;
            }
        }
        std::string fault = "\"" + word + "\" is not a command";
        fault +=
            meant.empty() ? " (the commands: " : "; did you mean " + meant + "? (the commands: ";
        for (const std::string& command : commands)
            fault += (&command == &commands.front() ? "" : ", ") + command;
        return fault + ")";
    }
    return "";
}

// Whether a text the run wrote to its standard output reached it (--help to a full disk does not).
bool Written(std::ostream& out) {
    // A write error may show only when the buffer is emptied, so the flush has to come before the
    // test. The stream keeps its error state, so a write that failed earlier in the run is noticed
    // here as well.
    out.flush();
    return out.good();
}

}  // namespace

int RunTarselctl(int argc, const char* const* argv, const Environment& environment) {
    std::ostream& out = *environment.out;
    std::ostream& err = *environment.err;

    CLI::App app{
        "Configure USB magnetic-stripe and iButton card readers from a shell: settings "
        "profiles read, applied and verified.",
        "tarselctl"};
    app.set_version_flag("--version", std::string("tarselctl ") + TARSEL_VERSION);
    app.require_subcommand(1);
    // The reader options may also follow the command: tarselctl read --simulate.
    app.fallthrough();
    app.footer(
        "Exit status: 0 success, 1 a reader failed or does not hold what was applied (status: a "
        "reader does not hold the profile), or the output cannot be written, 2 usage error or bad "
        "profile, 130 interrupted (Ctrl-C), 143 terminated (SIGTERM); diff: 0 same, 1 different, 2 "
        "could not compare. listen ends with 0 when interrupted or when its reader closes the "
        "pipe; "
        "watch, which runs until stopped, ends with 0. With --json every run past the options "
        "writes one JSON object (apply --all: one per reader); a failure has \"cause\".");

    std::string device;
    bool simulate = false;
    bool verbose = false;
    SimulateOptions simulation;
    app.add_option(
           "-d,--device", device,
           "The reader to use when several are present: its path (or a link to it), its USB "
           "port (usb:1-2.3) or its serial, as list shows them")
        ->type_name("READER");
    CLI::Option* simulateOption = app.add_flag(
        "--simulate", simulate, "Use the virtual reader instead of the machine's readers");
    app.add_flag("--simulate-refusing", simulation.refusing,
                 "With --simulate: the virtual reader refuses every command (to see how failures "
                 "are reported)")
        ->needs(simulateOption);
    app.add_option("--simulate-state", simulation.stateFile,
                   "With --simulate: keep the virtual reader's settings in FILE (a profile) from "
                   "one run to the next")
        ->type_name("FILE")
        ->needs(simulateOption);
    app.add_flag("-v,--verbose", verbose,
                 "Show every exchange with the reader (the log's TX and RX lines) on "
                 "standard error");

    CLI::App* list = app.add_subcommand("list",
                                        "Every reader present: path, USB IDs, port, serial, report "
                                        "lengths, version text, device ID");
    bool listJson = false;
    CLI::Option* listJsonOption =
        list->add_flag("--json", listJson, "Write one JSON array, for scripts");
    bool listNames = false;
    list->add_flag(
            "--names", listNames,
            "Only the names --device takes (path, port, serial), one a line, without asking the "
            "readers anything (for completion)")
        ->excludes(listJsonOption);

    CLI::App* read = app.add_subcommand("read", "The reader's settings as a profile");
    std::string output;
    read->add_option(
            "-o,--output", output,
            "Write the profile to FILE (safely: the old file stays whole until the new one is "
            "complete) instead of standard output; - is standard output")
        ->type_name("FILE");

    CLI::App* apply = app.add_subcommand(
        "apply",
        "Send a profile with the apply-all commands, read it back and compare byte for byte");
    std::string profile;
    apply->add_option("FILE", profile, "The profile; - reads it from standard input")->required();
    ApplyOptions applyOptions;
    apply->add_flag("--all", applyOptions.allReaders,
                    "Apply to every reader present, one line of outcome each");
    apply->add_flag(
        "--set-device-id", applyOptions.setDeviceId,
        "Also write the profile's device ID (otherwise every reader keeps its own); refused "
        "with --all when several readers are present");
    apply->add_flag("--force", applyOptions.force,
                    "Send even to a reader that already holds the profile");
    apply->add_flag("--dry-run", applyOptions.dryRun,
                    "Send nothing: list the fields each reader holds differently, as diff does");
    bool applyJson = false;
    apply->add_flag("--json", applyJson, "Each reader's outcome as one JSON object per line");

    CLI::App* diff = app.add_subcommand("diff",
                                        "The fields the reader holds differently from a profile, "
                                        "one per line; exit 0 same, 1 different, "
                                        "2 could not compare");
    std::string diffProfile;
    diff->add_option("FILE", diffProfile, "The profile; - for standard input")->required();
    bool diffJson = false;
    diff->add_flag("--json", diffJson, "The outcome as one JSON object");

    CLI::App* defaults = app.add_subcommand(
        "defaults",
        "Restore the factory settings (MSR and iButton); this resets the device ID too");
    bool defaultsJson = false;
    defaults->add_flag("--json", defaultsJson, "The outcome as one JSON object");

    CLI::App* send = app.add_subcommand("send",
                                        "One raw exchange: the bytes out, the reply (all until a "
                                        "second of silence) in hexadecimal");
    std::vector<std::string> hex;
    send->add_option(
            "HEX", hex,
            "The bytes as the console takes them: one or two hexadecimal digits each, apart "
            "(00 01 30, or 0 1 30)")
        ->required();

    CLI::App* listen = app.add_subcommand(
        "listen", "Swipes and iButton numbers as JSON lines on standard output, until interrupted");

    CLI::App* watchCommand = app.add_subcommand(
        "watch",
        "Apply a profile to every reader present and to each one plugged in later, until stopped "
        "(SIGTERM or Ctrl-C: exit 0); the profile file is read once, at the start");
    std::string watchProfile;
    watchCommand->add_option("FILE", watchProfile, "The profile; - reads it from standard input")
        ->required();
    bool watchJson = false;
    watchCommand->add_flag("--json", watchJson,
                           "Each reader's outcome as one JSON object per line");

    CLI::App* statusCommand = app.add_subcommand(
        "status",
        "Every reader present, asked in parallel: does it hold the profile? exit 0 when all do");
    std::string statusProfile;
    statusCommand->add_option("FILE", statusProfile, "The profile; - reads it from standard input")
        ->required();
    bool statusJson = false;
    statusCommand->add_flag("--json", statusJson,
                            "Each reader's standing as one JSON object per line");

    const auto usage = [&err](const std::string& what) {
        err << "tarselctl: " << OneLineText(what) << " (see tarselctl --help)\n";
        return kExitUsage;
    };
    std::vector<std::string> commandNames;
    for (const CLI::App* command : app.get_subcommands({}))
        commandNames.push_back(command->get_name());
    const std::string fault =
        CommandWordFault(argc, argv, commandNames, {"-d", "--device", "--simulate-state"});
    if (!fault.empty()) return usage(fault);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse the same way, with a success, unless what they
        // print cannot be written.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(error, out, err);
            if (Written(out)) return kExitOk;
            err << "tarselctl: standard output: cannot be written\n";
            return kExitFailure;
        }
        return usage(error.what());
    }
    if (app.get_option("--device")->count() > 0 && device.empty()) {
        return usage("--device names no reader (give its path, port or serial as list shows them)");
    }

    simulation.listening = listen->parsed();
    simulation.runsUntilStopped = listen->parsed() || watchCommand->parsed();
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

    // watch and status serve every reader present; one reader alone is diff's and apply's work.
    if ((watchCommand->parsed() || statusCommand->parsed()) && !device.empty()) {
        return session.Usage(std::string(watchCommand->parsed() ? "watch" : "status") +
                             " looks at every reader present; --device does not go with it");
    }
    int status = kExitOk;
    if (list->parsed()) {
        status = listNames ? ListReaderNames(session) : ListReaders(session, listJson);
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
    } else if (watchCommand->parsed()) {
        session.json = watchJson;
        status = WatchProfile(session, watchProfile);
    } else if (statusCommand->parsed()) {
        session.json = statusJson;
        status = ShowStatus(session, statusProfile);
    } else {
        return session.Usage("no command given");
    }
    // What could not be written to standard output is a failure like any other (a full disk
    // must not pass for a saved profile).
    // listen ends quietly when its reader closes the pipe; that is no failure.
    const bool listenReaderGone = listen->parsed() && StandardOutputClosed();
    if (!Written(out) && status == kExitOk && !listenReaderGone) {
        err << "tarselctl: standard output: cannot be written\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace tarsel::cli
