// tarselctl as a user runs it: the built program, started as a process against its virtual
// reader, judged by exit status, output and error lines.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "profile/profile.h"
#include "support/scripted_port.h"

extern char** environ;

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// The blocks the virtual reader starts with.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
const Bytes kIButtonFactoryHead = {0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class TarselctlProcess : public ::testing::Test {
  protected:
    struct Outcome {
        int status = -1;
        std::string out;
        std::string err;
    };

    std::string InDir(const std::string& name) const { return dir_.Path() + "/" + name; }

    // Starts tarselctl with args, standard output and error going to files in the test's
    // directory, standard input coming from input.
    pid_t Start(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
        std::vector<std::string> all = {TARSELCTL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, InDir("out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, InDir("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, TARSELCTL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(started, 0);
        return pid;
    }

    Outcome Finish(pid_t pid) {
        int wstatus = 0;
        EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
        Outcome outcome;
        EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
        if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
        outcome.out = ReadAll(InDir("out"));
        outcome.err = ReadAll(InDir("err"));
        return outcome;
    }

    Outcome Run(const std::vector<std::string>& args) { return Finish(Start(args)); }
    // Waits until done() or 20 s have passed; true when done.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(InDir(name), std::ios::binary) << text;
    }

    test::TempDir dir_;
};

TEST_F(TarselctlProcess, ListShowsTheVirtualReader) {
    const Outcome outcome = Run({"--simulate", "list"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(
        outcome.out,
        "virtual:reader-1  USB 5131:2007  reports in 9 out 9  version \"TSR-3 HID reader V1.06\"  "
        "device ID 1A2B\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(TarselctlProcess, ListJsonParsesBack) {
    const Outcome outcome = Run({"list", "--json", "--simulate"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const nlohmann::json readers = nlohmann::json::parse(outcome.out);
    ASSERT_TRUE(readers.is_array());
    ASSERT_EQ(readers.size(), 1U);
    const nlohmann::json& reader = readers[0];
    EXPECT_EQ(reader["path"], "virtual:reader-1");
    EXPECT_EQ(reader["vendorId"], "5131");
    EXPECT_EQ(reader["productId"], "2007");
    EXPECT_EQ(reader["inputReportLength"], 9);
    EXPECT_EQ(reader["outputReportLength"], 9);
    EXPECT_EQ(reader["version"], "TSR-3 HID reader V1.06");
    EXPECT_EQ(reader["deviceId"], "1A2B");
    EXPECT_FALSE(reader.contains("error"));
}

// The one-line proof: what was read applies back and verifies.
TEST_F(TarselctlProcess, ReadThenApplyVerifies) {
    Outcome outcome = Run({"--simulate", "read", "-o", InDir("p.json")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const ProfileLoad load = ReadProfileFile(InDir("p.json"));
    ASSERT_TRUE(load.profile) << load.error.Text();
    const auto msr = load.profile->msr.ToBytes();
    EXPECT_EQ(Bytes(msr.begin(), msr.end()), kMsrFactory);
    const auto ibutton = load.profile->ibutton.ToBytes();
    EXPECT_EQ(Bytes(ibutton.begin(), ibutton.begin() + 7), kIButtonFactoryHead);

    // Each run starts a virtual reader with the factory settings, which it holds already.
    outcome = Run({"--simulate", "apply", InDir("p.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(
        outcome.out,
        "virtual:reader-1: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(outcome.err, "");

    outcome = Run({"--simulate", "apply", "--force", InDir("p.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "virtual:reader-1: applied and verified\n");
    EXPECT_EQ(outcome.err, "");
}

// With --simulate-state the virtual reader keeps its settings from one run to the next, as a
// real reader does: the second apply finds the profile there already.
TEST_F(TarselctlProcess, ApplyTwiceSkipsTheSecondTimeWithAKeptVirtualReader) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string text = ReadAll(InDir("p.json"));
    const std::size_t at = text.find("\"speed\": 0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"speed\": 7");
    Write("q.json", text);
    const std::string state = InDir("reader-state.json");

    Outcome outcome = Run({"--simulate", "--simulate-state", state, "apply", InDir("q.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "virtual:reader-1: applied and verified\n");
    outcome = Run({"--simulate", "--simulate-state", state, "apply", InDir("q.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(
        outcome.out,
        "virtual:reader-1: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(outcome.err, "");
    // The state is a profile: the one applied.
    EXPECT_EQ(ReadAll(state), text);

    // Without the state each run starts from the factory settings.
    outcome = Run({"--simulate", "diff", InDir("q.json")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "msr.speed: reader 0, profile 7\n");

    // A state file that holds no profile is said to be so and left alone.
    Write("bad-state.json", "not a profile");
    outcome =
        Run({"--simulate", "--simulate-state", InDir("bad-state.json"), "diff", InDir("p.json")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.err,
                StartsWith("tarselctl: " + InDir("bad-state.json") + ": not a JSON document"));
    EXPECT_EQ(ReadAll(InDir("bad-state.json")), "not a profile");
}

// A reader can hold what no profile can (a beep frequency below 100): a new state file is then
// not left behind empty, which every later run would refuse as "not a JSON document".
TEST_F(TarselctlProcess, ANewStateFileThatCannotBeKeptIsNotLeftEmpty) {
    const std::string state = InDir("new-state.json");
    // Apply-all with the factory settings but a beep frequency of 50.
    Outcome outcome = Run({"--simulate", "--simulate-state",
                           state,        "send",
                           "00",         "16",
                           "3D",         "00",
                           "25",         "3F",
                           "3B",         "3F",
                           "2B",         "3F",
                           "07",         "58",
                           "03",         "00",
                           "1F",         "00",
                           "00",         "00",
                           "00",         "00",
                           "00",         "00",
                           "1A",         "2B",
                           "32"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("the virtual reader's settings cannot be kept"));
    EXPECT_FALSE(std::filesystem::exists(state));

    outcome = Run({"--simulate", "--simulate-state", state, "list"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

// diff and apply --dry-run as a script sees them: the profile on standard input, a line per
// field, the exit status telling same from different.
TEST_F(TarselctlProcess, DiffFromStandardInput) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string text = ReadAll(InDir("p.json"));
    Outcome outcome = Finish(Start({"--simulate", "diff", "-"}, InDir("p.json")));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");

    const std::size_t at = text.find("\"speed\": 0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"speed\": 7");
    Write("q.json", text);
    outcome = Finish(Start({"--simulate", "diff", "-"}, InDir("q.json")));
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "msr.speed: reader 0, profile 7\n");
    EXPECT_EQ(outcome.err, "");

    outcome = Run({"--simulate", "apply", "--dry-run", InDir("q.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "virtual:reader-1: would change 1 field (dry run: nothing sent)\nmsr.speed: reader "
              "0, profile 7\n");

    Write("bad.json", "{}");
    outcome = Finish(Start({"--simulate", "diff", "-"}, InDir("bad.json")));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "tarselctl: standard input: version: missing: this is not a settings profile\n");
}

TEST_F(TarselctlProcess, ReadWritesTheProfileToStandardOutput) {
    const Outcome outcome = Run({"read", "--simulate"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const ProfileLoad load = ParseProfile(outcome.out);
    ASSERT_TRUE(load.profile) << load.error.Text();
    const auto msr = load.profile->msr.ToBytes();
    EXPECT_EQ(Bytes(msr.begin(), msr.end()), kMsrFactory);
}

// Every kind of field changed from the factory settings, texts in Chinese and in GBK among them:
// the virtual reader takes it, and the read-back inside the same run finds it byte for byte.
TEST_F(TarselctlProcess, HandWrittenProfileAppliesAndVerifies) {
    Write("custom.json", R"({
  "version": 1,
  "msr": {
    "interface": "hid-custom", "dataFormat": "binary", "readMode": "command",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": false, "startSentinel": "", "endSentinel": { "hex": "A7" } },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "0D",
    "beep": { "onGoodRead": false, "onBadRead": true, "frequency": 200 },
    "speed": 7,
    "decode": { "iso": true, "aamva": false, "cadmv": false, "raw": true, "jis2": false },
    "filter": { "way": "char-range",
      "track1": { "start": { "on": true, "char": "%" }, "end": { "on": false, "char": "" } },
      "track2": { "start": { "on": false, "char": "" }, "end": { "on": true, "char": "A" } },
      "track3": { "start": { "on": false, "char": "" }, "end": { "on": true, "char": "?" } } },
    "deviceId": "0B0C"
  },
  "ibutton": {
    "interface": "hid-custom", "numberFormat": "decimal", "beep": false, "familyCode": true,
    "crc": false, "endChar": "tab", "filter": { "start": "10", "end": "7F" },
    "withdraw": { "hex": "C4E3BAC3" }, "prefix": "卡号", "suffix": "#"
  }
}
)");
    const Outcome outcome = Run({"--simulate", "apply", InDir("custom.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "virtual:reader-1: applied and verified\n");
}

TEST_F(TarselctlProcess, ReaderThatRefusesFailsWithOneLine) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    const Outcome outcome = Run({"--simulate", "--simulate-refusing", "apply", InDir("p.json")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "tarselctl: virtual:reader-1: nothing was sent, since its settings could not be read "
              "first: reading "
              "the MSR settings failed (no answer, or refused)\n");
}

TEST_F(TarselctlProcess, HandEditedBadFieldIsNamed) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string text = ReadAll(InDir("p.json"));
    const std::size_t at = text.find("\"frequency\": 100");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 16, "\"frequency\": 99");
    Write("bad.json", text);
    const Outcome outcome = Run({"--simulate", "apply", InDir("bad.json")});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tarselctl: " + InDir("bad.json") +
                               ": msr.beep.frequency: 99 is out of range (100 to 255)\n");
}

TEST_F(TarselctlProcess, UsageErrorsExitWithTwo) {
    Write("p.json", "{}");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--simulate", "frobnicate"},
        {"--simulate", "apply"},
        {"--simulate", "list", "--bogus"},
        {"--simulate", "send", "0G"},
        {"--simulate", "apply", "--all", "--device", "virtual:reader-1", InDir("p.json")},
        {"--simulate-refusing", "list"},
        {"--simulate-state", InDir("s.json"), "list"},
        {"--simulate", "apply", InDir("missing.json")},
        {"--simulate", "diff"},
        {"--simulate", "diff", InDir("p.json")},
        {"--simulate", "diff", InDir("missing.json")},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& arg : args) line += arg + " ";
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 2) << line;
        EXPECT_EQ(outcome.out, "") << line;
        EXPECT_THAT(outcome.err, StartsWith("tarselctl: ")) << line;
        EXPECT_EQ(LineCount(outcome.err), 1U) << line << outcome.err;
    }
}

TEST_F(TarselctlProcess, HelpAndVersionSucceed) {
    Outcome outcome = Run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out, HasSubstr("Usage: tarselctl"));
    for (const char* command : {"list", "read", "apply", "diff", "defaults", "send", "listen"}) {
        EXPECT_THAT(outcome.out, HasSubstr(command));
    }
    outcome = Run({"--version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out, MatchesRegex("tarselctl [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST_F(TarselctlProcess, SendPrintsTheReply) {
    const Outcome outcome = Run({"--simulate", "send", "00 01", "30"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Length 0x19, code "0", "Y", and the version text "TSR-3 MSR+iButton V1.06", then the
    // fill of the last of four 9-byte reports: the reply comes as it arrived.
    EXPECT_EQ(outcome.out,
              "00 19 30 59 54 53 52 2D 33 20 4D 53 52 2B 69 42 75 74 74 6F 6E 20 56 31 2E 30 36 "
              "00 00 00 00 00\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(TarselctlProcess, DefaultsAndMissingDevice) {
    Outcome outcome = Run({"--simulate", "defaults"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "virtual:reader-1: factory settings restored\n");

    outcome = Run({"--simulate", "--device", "/dev/hidraw99", "read"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "tarselctl: /dev/hidraw99: no such reader present (give its path, port or serial as "
              "list shows them)\n");
}

// With --simulate, listen has someone at the virtual reader: a swipe and a touch every 2 s, as
// JSON lines at once; Ctrl-C ends it with success.
TEST_F(TarselctlProcess, SimulatedListenPrintsSwipesUntilInterrupted) {
    const pid_t pid = Start({"--simulate", "listen"});
    const bool swiped = WaitFor([this] {
        const std::string out = ReadAll(InDir("out"));
        return out.find("\"event\":\"swipe\"") != std::string::npos &&
               out.find("\"event\":\"ibutton\"") != std::string::npos;
    });
    EXPECT_TRUE(swiped);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Outcome outcome = Finish(pid);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    std::istringstream lines(outcome.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json swipe = nlohmann::json::parse(line);
    EXPECT_THAT(swipe["time"].get<std::string>(),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z"));
    EXPECT_EQ(swipe["event"], "swipe");
    EXPECT_EQ(swipe["reader"], "virtual:reader-1");
    EXPECT_EQ(swipe["tracks"][1]["data"], "4000001234567899=2512101");
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json touch = nlohmann::json::parse(line);
    EXPECT_EQ(touch["event"], "ibutton");
    EXPECT_EQ(touch["data"], "5A00F6E5D4C3B201");
}

struct InterruptSignal {
    int signal;
    int status;
};

class TarselctlInterrupted : public TarselctlProcess,
                             public ::testing::WithParamInterface<InterruptSignal> {};

// Ctrl-C or SIGTERM while the MSR block is on its way: the frame goes out whole, the line says
// what the reader got and what not, and the status tells which signal it was.
TEST_P(TarselctlInterrupted, ApplyStopsBetweenExchanges) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    // --force: the virtual reader holds that profile already, and the apply is to send it.
    const pid_t pid = Start({"--simulate", "-v", "apply", "--force", InDir("p.json")});
    // -v shows each request as it goes out: the MSR apply-all is the third.
    EXPECT_TRUE(WaitFor(
        [this] { return ReadAll(InDir("err")).find("]TX: 00 16 3D ") != std::string::npos; }));
    ASSERT_EQ(kill(pid, GetParam().signal), 0);
    const Outcome outcome = Finish(pid);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.out, "");
    const std::string last =
        outcome.err.substr(outcome.err.rfind('\n', outcome.err.size() - 2) + 1);
    EXPECT_THAT(
        last,
        MatchesRegex("tarselctl: virtual:reader-1: interrupted: MSR settings taken, not verified; "
                     "iButton settings (not sent|taken, not verified)\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TarselctlInterrupted,
                         ::testing::Values(InterruptSignal{SIGINT, 130},
                                           InterruptSignal{SIGTERM, 143}),
                         [](const auto& testInfo) {
                             return testInfo.param.signal == SIGINT ? "Int" : "Term";
                         });

// Standard output that cannot take the profile (a full disk) is a failure, not a success.
TEST_F(TarselctlProcess, FullStandardOutputFails) {
    std::vector<std::string> args = {TARSELCTL, "--simulate", "read"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, InDir("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, TARSELCTL, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    EXPECT_EQ(ReadAll(InDir("err")), "tarselctl: standard output: cannot be written\n");
}

// An installed tarselctl (a copy in a system-looking directory, outside the build tree) run without
// HOME by an ordinary user has no place for its log: it says so once, works on, and writes
// nothing beside itself or in the temporary directory. (Root would log to /var/log/tarsel-demo,
// so the copy runs as nobody.)
TEST_F(TarselctlProcess, InstalledWithoutHomeWarnsOnceAndLogsNowhere) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(dir_.Path()) / "usr" / "bin";
    fs::create_directories(bin);
    fs::copy_file(TARSELCTL, bin / "tarselctl");
    for (fs::path p = bin; p != fs::path(dir_.Path()).parent_path(); p = p.parent_path()) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec |
                               fs::perms::others_write);
    }
    const std::string program = (bin / "tarselctl").string();
    const std::string profile = InDir("installed.json");
    const auto OldFallbackSize = [] {
        std::error_code missing;
        const auto day = fs::temp_directory_path() / ".local" / "state" / "tarsel-demo";
        std::uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(day, missing)) total += entry.file_size();
        return total;
    };
    const std::uintmax_t oldFallbackBefore = OldFallbackSize();

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = ::open(InDir("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(InDir("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        const char* const argv[] = {program.c_str(), "--simulate", "read", "-o",
                                    profile.c_str(), nullptr};
        const char* const env[] = {"PATH=/usr/bin:/bin", nullptr};  // no HOME, no XDG_STATE_HOME
        execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(env));
        _exit(127);
    }
    const Outcome outcome = Finish(pid);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(
        outcome.err,
        "tarselctl: warning: the activity log has no place (neither XDG_STATE_HOME nor HOME is "
        "set); the reader works, but its exchanges are not logged.\n");
    EXPECT_NE(ReadAll(profile).find("\"msr\""), std::string::npos);
    for (const auto& entry : fs::directory_iterator(bin)) {
        EXPECT_EQ(entry.path().filename(), "tarselctl") << "nothing but the program beside it";
    }
    // Where a log without HOME used to go.
    EXPECT_EQ(OldFallbackSize(), oldFallbackBefore);
}

// A site's profile as the watch service gives it: the watch applies it to the (kept) virtual
// reader, says so in one line and keeps running until SIGTERM, which ends it with 0; status then
// finds the reader holding it, and a second watch leaves the reader alone.
TEST_F(TarselctlProcess, WatchAppliesKeepsRunningAndStatusFindsTheProfileHeld) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string text = ReadAll(InDir("p.json"));
    const std::size_t at = text.find("\"speed\": 0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"speed\": 7");
    Write("q.json", text);
    const std::string state = InDir("s.json");

    pid_t pid = Start({"--simulate", "--simulate-state", state, "watch", InDir("q.json")});
    EXPECT_TRUE(WaitFor([this] { return LineCount(ReadAll(InDir("out"))) >= 1; }));
    // Still running with its one line: nothing more to do until a reader comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int wstatus = 0;
    EXPECT_EQ(waitpid(pid, &wstatus, WNOHANG), 0) << "the watch ended by itself";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    Outcome outcome = Finish(pid);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "virtual:reader-1  device ID 1A2B: applied and verified (changed: msr.speed)\n");
    EXPECT_EQ(outcome.err, "");

    outcome = Run({"--simulate", "--simulate-state", state, "status", InDir("q.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "virtual:reader-1  device ID 1A2B  version \"TSR-3 HID reader V1.06\": holds the "
              "profile\n");

    pid = Start({"--simulate", "--simulate-state", state, "watch", "--json", InDir("q.json")});
    EXPECT_TRUE(WaitFor([this] { return LineCount(ReadAll(InDir("out"))) >= 1; }));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    outcome = Finish(pid);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "{\"reader\":\"virtual:reader-1\",\"deviceId\":\"1A2B\",\"outcome\":\"already-held\","
              "\"msr\":"
              "\"not-sent\",\"ibutton\":\"not-sent\",\"changed\":[]}\n");

    // Without the kept state the reader has the factory settings again: status says it differs.
    outcome = Run({"--simulate", "status", InDir("q.json")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              "virtual:reader-1  device ID 1A2B  version \"TSR-3 HID reader V1.06\": differs in 1 "
              "field (msr.speed)\n");
    // A profile that does not load: refused at the start with 2.
    Write("bad.json", "{");
    outcome = Run({"--simulate", "watch", InDir("bad.json")});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.err, StartsWith("tarselctl: " + InDir("bad.json") + ": "));
}

}  // namespace
}  // namespace tarsel
