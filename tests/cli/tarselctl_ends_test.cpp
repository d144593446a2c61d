// How tarselctl ends however a script or a person calls it: interrupted while it waits for
// standard input, writing into a pipe nobody reads, asked for JSON when nothing can be done,
// mistyped, given keys full of control characters, over files of other users. The built program,
// started as a process against its virtual reader.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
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

#include "support/scripted_port.h"

// Spawns the built tarselctl as a child process and judges it from outside: by its exit status, by
// the text it leaves on standard output and standard error, and by the files it writes or leaves
// alone. Start points the child's streams at pipes or at files in the fixture's directory, Finish
// reaps the child and collects an Outcome, and Run is the two in a row. Tests that need the child
// alive, or its streams on their own descriptors, call Start and Finish themselves. The runs of
// one test share the files "out" and "err", which a later Start empties, so Finish normally has to
// collect them before the next run begins.
extern char** environ;

namespace tarsel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Returns an empty string when the file is missing, so a caller cannot tell that from an empty
// file. It streams to the end instead of asking for the size, which also suits /proc files, as
// TakesInterrupts needs.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts newline characters, so an unfinished last line is not counted: "a\nb" gives 1. A check
// for one line therefore also demands that the line is ended.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What Finish learnt about a run. Unless the process exited by itself, status stays -1, which
// matches none of the statuses the tests expect.
struct Outcome {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

class TarselctlEnds : public ::testing::Test {
  protected:
    std::string InDir(const std::string& name) const { return dir_.Path() + "/" + name; }

    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before a child is started to read it. An existing file is emptied first.
        std::ofstream(InDir(name), std::ios::binary) << text;
    }

    // Starts tarselctl; standard input from inputFd (or /dev/null), standard output to outputFd
    // (or the file "out"), standard error to the file "err".
    pid_t Start(const std::vector<std::string>& args, int inputFd = -1, int outputFd = -1) {
        std::vector<std::string> all = {TARSELCTL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of "all", so that vector must neither change nor go away
        // until posix_spawn has returned.
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inputFd >= 0) {
            // The copy made by dup2 stays open across the exec even when inputFd itself is marked
            // close-on-exec. That is how a pipe made with O_CLOEXEC reaches the child as
            // descriptor 0 alone.
            posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        if (outputFd >= 0) {
            // The file "out" is not touched on this path, so Outcome::out then holds what an
            // earlier run of the same test left there, or nothing. Tests that pass outputFd must
            // not judge by it.
            posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, InDir("out").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        // O_TRUNC keeps the messages of an earlier run out of this one's Outcome.
        posix_spawn_file_actions_addopen(&actions, 2, InDir("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        // posix_spawn returns the error number itself, with 0 for success. EXPECT is used because
        // a fatal ASSERT only compiles in a function that returns void.
        EXPECT_EQ(posix_spawn(&pid, TARSELCTL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for the process at most 20 s (a hang fails the test instead of stalling it).
    Outcome Finish(
        pid_t pid, const std::function<void()>& beforeKill = [] {}) {
        int wstatus = 0;
        pid_t ended = 0;
        // With WNOHANG, waitpid gives 0 while the child still runs, so the loop goes on only then;
        // the child's pid or an error ends it. The limit is 1000 polls of 20 ms.
        for (int i = 0; i < 1000 && (ended = waitpid(pid, &wstatus, WNOHANG)) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Outcome outcome;
        if (ended != pid) {
            ADD_FAILURE() << "tarselctl did not end";
            beforeKill();
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught or blocked, so this blocking wait ends, and it reaps the
            // child so that no zombie is left behind.
            waitpid(pid, &wstatus, 0);
            return outcome;
        }
        outcome.exited = WIFEXITED(wstatus);
        // A death by signal fails the test here, whatever the caller checks afterwards. The signal
        // number is only worked out when the check fails, which is the case where WTERMSIG has a
        // meaning.
        EXPECT_TRUE(outcome.exited) << "ended by signal " << WTERMSIG(wstatus);
        if (outcome.exited) outcome.status = WEXITSTATUS(wstatus);
        outcome.out = ReadAll(InDir("out"));
        outcome.err = ReadAll(InDir("err"));
        return outcome;
    }

    Outcome Run(const std::vector<std::string>& args) { return Finish(Start(args)); }

    // Waits until the process has blocked SIGINT and SIGTERM: from then on they are its to
    // handle, not the default action's.
    static bool TakesInterrupts(pid_t pid) {
        for (int i = 0; i < 1000; ++i) {
            std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("SigBlk:", 0) != 0) continue;
                // The line holds a hexadecimal mask in which signal n is bit n-1. SIGINT (2) is
                // 0x2 and SIGTERM (15) is 0x4000, so both bits of 0x4002 must be set; other
                // blocked signals do not matter. stoull skips the tab after the colon.
                const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
                const unsigned long long both = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
                if ((blocked & both) == both) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached after about 10 s of polling without seeing both signals blocked.
        return false;
    }

    // GoogleTest builds a new fixture object for each test, so this directory serves one test and
    // all the runs that test makes.
    test::TempDir dir_;
};

// --- interrupts while standard input is awaited -------------------------------------------------

struct InterruptCase {
    int signal;
    int status;
};

class InterruptedInput : public TarselctlEnds,
                         public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedInput, EndsTheWaitAtOnce) {
    for (const char* command : {"apply", "diff"}) {
        SCOPED_TRACE(command);
        // A pipe the test holds open and never writes to, as `sleep 8 | tarselctl ... -`.
        int input[2];
        // The child gets the reading end as descriptor 0 and, thanks to O_CLOEXEC, no copy of the
        // writing end, which stays with the test alone.
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        const pid_t pid = Start({"--simulate", command, "-"}, input[0]);
        close(input[0]);
        ASSERT_TRUE(TakesInterrupts(pid));
        // Let it get into the read: a signal before it is taken all the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, GetParam().signal);
        // The writing end is still open while Finish waits, so the read cannot end by end of file:
        // an exit within the time limit is the signal's doing.
        const Outcome outcome = Finish(pid, [&] { close(input[1]); });
        close(input[1]);
        // Finish also requires a normal exit, so 130 or 143 has to be the program's own exit
        // status and not a shell's way of reporting a death by signal.
        EXPECT_EQ(outcome.status, GetParam().status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(LineCount(outcome.err), 1U) << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr("interrupted; nothing was"));
    }
}

// The statuses follow the shell convention of 128 plus the signal number: 128 + 2 = 130 for
// SIGINT, 128 + 15 = 143 for SIGTERM.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedInput,
                         ::testing::Values(InterruptCase{SIGINT, 130},
                                           InterruptCase{SIGTERM, 143}));

// --- output nobody reads -------------------------------------------------------------------------

struct ClosedPipeCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    int status;
    std::size_t errorLines;
};

class ClosedPipe : public TarselctlEnds, public ::testing::WithParamInterface<ClosedPipeCase> {};

TEST_P(ClosedPipe, IsAWriteErrorNotASignal) {
    const ClosedPipeCase& c = GetParam();
    // Makes the file beforehand, so that the read below writes over an existing file.
    Write("p.json", "");
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::vector<std::string> args;
    // The cases are built before any fixture has a directory, so they write "P" where the path of
    // the saved profile belongs. An argument that is exactly "P" is replaced; all others pass
    // unchanged.
    for (const std::string& arg : c.args) args.push_back(arg == "P" ? InDir("p.json") : arg);
    // The reading end is closed before the program writes anything, as `| (exec 0<&-; ...)`.
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    // With no reader left, a write fails with EPIPE and raises SIGPIPE, whose default action ends
    // the process. Finish would report that as a death by signal, which is what this test rules
    // out.
    close(output[0]);
    const pid_t pid = Start(args, -1, output[1]);
    close(output[1]);
    const Outcome outcome = Finish(pid);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(LineCount(outcome.err), c.errorLines) << outcome.err;
    if (c.errorLines > 0) {
        EXPECT_EQ(outcome.err, "tarselctl: standard output: cannot be written\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ClosedPipe,
    ::testing::Values(ClosedPipeCase{"Read", {"--simulate", "read"}, 1, 1},
                      ClosedPipeCase{
                          "ApplyJson", {"--simulate", "apply", "--force", "--json", "P"}, 1, 1},
                      ClosedPipeCase{"List", {"--simulate", "list"}, 1, 1},
                      ClosedPipeCase{"Help", {"--help"}, 1, 1},
                      // listen ends as `yes | head` does: quietly, with success.
                      ClosedPipeCase{"Listen", {"--simulate", "listen"}, 0, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// What an apply into a closed pipe did is kept: the state file is written before any output.
TEST_F(TarselctlEnds, ClosedPipeKeepsTheVirtualReadersState) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string profile = ReadAll(InDir("p.json"));
    // The text "speed": 0 with its quotes is 10 characters long, so exactly the match is replaced.
    // This relies on the profile being written with one space after the colon and on a fresh
    // virtual reader having speed 0; if the text is not found, replace throws and the test fails.
    profile.replace(profile.find("\"speed\": 0"), 10, "\"speed\": 3");
    Write("q.json", profile);
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    close(output[0]);
    const pid_t pid = Start(
        {"--simulate", "--simulate-state", InDir("s.json"), "apply", "--force", InDir("q.json")},
        -1, output[1]);
    close(output[1]);
    // Status 1 reports the lost output, not a failed apply. The diff below, a new process on the
    // same state file, must then find speed 3 there; a fresh reader's speed 0 would count as a
    // difference.
    EXPECT_EQ(Finish(pid).status, 1);
    const Outcome diff =
        Run({"--simulate", "--simulate-state", InDir("s.json"), "diff", InDir("q.json")});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
}

// --- one JSON object whatever happens
// --------------------------------------------------------------

struct JsonFailureCase {
    const char* name;
    std::vector<std::string> args;
    // The same cause can end commands differently: an unknown reader gives 1 for apply but 2 for
    // diff, whose status 1 already stands for settings that differ.
    int status;
    const char* cause;
    // A reader's own outcome is the JSON object alone; a failure before any reader also has
    // its line on standard error.
    std::size_t errorLines = 1;
};

class JsonFailure : public TarselctlEnds, public ::testing::WithParamInterface<JsonFailureCase> {};

TEST_P(JsonFailure, WritesOneObjectWithTheCause) {
    const JsonFailureCase& c = GetParam();
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    // Well-formed JSON, so the refusal comes from what the profile says and not from a syntax
    // error.
    Write("bad.json", "{\"version\": 7}");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg == "P"      ? InDir("p.json")
                       : arg == "BAD"  ? InDir("bad.json")
                       : arg == "HELD" ? InDir("held.json")
                                       : arg);
    }
    // A second run on the state file, as it would be on a real reader, holds it.
    const int held = open(InDir("held.json").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    // flock ties the lock to this opening of the file, so the program's own opening of it in
    // another process conflicts. The lock is taken in every case but only matters to those that
    // name HELD, and it must last until Run has returned.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const Outcome outcome = Run(args);
    close(held);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    ASSERT_EQ(LineCount(outcome.out), 1U) << outcome.out;
    // Without a callback and with exceptions off, text that is not JSON yields a discarded value.
    // The is_object check then fails and shows the text, where an exception would hide it.
    const nlohmann::json object = nlohmann::json::parse(outcome.out, nullptr, false);
    ASSERT_TRUE(object.is_object()) << outcome.out;
    EXPECT_EQ(object["outcome"], "failed") << outcome.out;
    EXPECT_EQ(object["cause"], c.cause) << outcome.out;
    EXPECT_TRUE(object["error"].is_string()) << outcome.out;
    EXPECT_EQ(LineCount(outcome.err), c.errorLines) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, JsonFailure,
    ::testing::Values(
        JsonFailureCase{
            "ApplyNoSuchReader", {"-d", "nosuch", "apply", "P", "--json"}, 1, "no-such-reader"},
        JsonFailureCase{
            "DiffNoSuchReader", {"-d", "nosuch", "diff", "P", "--json"}, 2, "no-such-reader"},
        JsonFailureCase{
            "DefaultsNoSuchReader", {"-d", "nosuch", "defaults", "--json"}, 1, "no-such-reader"},
        JsonFailureCase{
            "ApplyBadProfile", {"--simulate", "apply", "BAD", "--json"}, 2, "bad-profile"},
        JsonFailureCase{
            "DiffBadProfile", {"--simulate", "diff", "--json", "BAD"}, 2, "bad-profile"},
        JsonFailureCase{"ApplyInUse",
                        {"--simulate", "--simulate-state", "HELD", "apply", "--json", "P"},
                        1,
                        "in-use"},
        JsonFailureCase{"DefaultsInUse",
                        {"--simulate", "--simulate-state", "HELD", "defaults", "--json"},
                        1,
                        "in-use"},
        JsonFailureCase{"ApplyRefused",
                        {"--simulate", "--simulate-refusing", "apply", "--force", "--json", "P"},
                        1,
                        "no-answer",
                        0},
        JsonFailureCase{
            "ApplyUsage", {"--simulate", "apply", "--all", "-d", "x", "--json", "P"}, 2, "usage"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- messages
// --------------------------------------------------------------------------------------

struct MessageCase {
    const char* name;
    const char* profile;  // written to the file the command is given
    const char* shown;    // what the one line must hold
};

class OneLineMessage : public TarselctlEnds, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(OneLineMessage, EscapesWhatATerminalWouldActOn) {
    Write("p.json", GetParam().profile);
    for (const char* command : {"apply", "diff"}) {
        const Outcome outcome = Run({"--simulate", command, InDir("p.json")});
        EXPECT_EQ(outcome.status, 2) << command;
        EXPECT_EQ(LineCount(outcome.err), 1U) << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr(GetParam().shown)) << outcome.err;
        // Leaves out the closing newline, the one control character allowed. If err is empty, the
        // size minus one wraps to a huge count and substr still gives an empty string.
        for (const char c : outcome.err.substr(0, outcome.err.size() - 1)) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative and
            // fail. They are let through here, so a C1 control encoded in UTF-8 would pass this
            // loop; the C1Control case catches it by the escaped text it expects.
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << outcome.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, OneLineMessage,
    ::testing::Values(MessageCase{"KeyWithEscapeSequence",
                                  "{\"version\": 1, \"\\u001b]0;T\\u0007\\r\\nfake\": 1}",
                                  "\\x1B]0;T\\x07\\r\\nfake: unknown field"},
                      MessageCase{"InvalidBytes", "{\"version\": \"\xFF\xFE\"}", "\\xFF"},
                      MessageCase{"TabInKey", "{\"version\": 1, \"a\\tb\": 1}",
                                  "a\\tb: unknown field"},
                      MessageCase{"C1Control",
                                  "{\"version\": 1, \"\xC2\x9B"
                                  "31m\": 1}",
                                  "\\u009B31m: unknown field"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TarselctlEnds, AMistypedCommandIsNamed) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"aply", "x.json"}, "tarselctl: \"aply\" is not a command; did you mean apply?"},
        {{"--simulate", "lsit"}, "did you mean list?"},
        {{"-d", "x", "difff", "x.json"}, "did you mean diff?"},
        {{"frobnicate"},
         "tarselctl: \"frobnicate\" is not a command (the commands: list, read, apply"},
        {{"--device=", "read"}, "tarselctl: --device= gives no value"},
        {{"--device", "", "read"}, "tarselctl: --device names no reader"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2) << c.said;
        EXPECT_THAT(outcome.err, HasSubstr(c.said));
        // The general complaint about a missing subcommand must not stand in for the message that
        // names the actual mistake.
        EXPECT_THAT(outcome.err, Not(HasSubstr("A subcommand is required")));
        EXPECT_EQ(LineCount(outcome.err), 1U) << outcome.err;
    }
}

TEST_F(TarselctlEnds, HelpThatCannotBeWrittenFails) {
    for (const char* option : {"--help", "--version"}) {
        // Opening /dev/full for writing succeeds but each write fails with "no space left". This
        // gives a write error without the SIGPIPE that a closed pipe brings.
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        const pid_t pid = Start({option}, -1, full);
        close(full);
        const Outcome outcome = Finish(pid);
        EXPECT_EQ(outcome.status, 1) << option;
        EXPECT_EQ(outcome.err, "tarselctl: standard output: cannot be written\n");
    }
}

// --- the virtual reader's state file
// ---------------------------------------------------------------

TEST_F(TarselctlEnds, StateFileIsWrittenOnlyWhenTheSettingsChange) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    std::string profile = ReadAll(InDir("p.json"));
    profile.replace(profile.find("\"speed\": 0"), 10, "\"speed\": 5");
    Write("q.json", profile);
    const std::string state = InDir("s.json");
    // Nothing changed: no file.
    EXPECT_EQ(Run({"--simulate", "--simulate-state", state, "read"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(state));
    // The settings change from speed 0 to 5, so this run has to create the state file. Its inode
    // is the reference for the runs below.
    EXPECT_EQ(Run({"--simulate", "--simulate-state", state, "apply", InDir("q.json")}).status, 0);
    ASSERT_TRUE(std::filesystem::exists(state));
    struct stat before {};
    ASSERT_EQ(stat(state.c_str(), &before), 0);
    // The last entry applies the settings the reader already has, so it counts as changing
    // nothing. The first element spells out its type so that the type of the list can be deduced;
    // the others may then be bare braces.
    for (const std::vector<std::string>& readOnly : {std::vector<std::string>{"read"},
                                                     {"list"},
                                                     {"diff", InDir("q.json")},
                                                     {"apply", InDir("q.json")}}) {
        std::vector<std::string> args = {"--simulate", "--simulate-state", state};
        args.insert(args.end(), readOnly.begin(), readOnly.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << readOnly.front() << outcome.err;
        struct stat after {};
        ASSERT_EQ(stat(state.c_str(), &after), 0);
        // Replacing would give the file a new inode.
        EXPECT_EQ(after.st_ino, before.st_ino) << readOnly.front();
    }
    // Through a link, as the file itself.
    std::filesystem::create_symlink(state, InDir("link.json"));
    Outcome outcome =
        Run({"--simulate", "--simulate-state", InDir("link.json"), "diff", InDir("q.json")});
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    outcome = Run({"--simulate", "--simulate-state", InDir("link.json"), "defaults"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Replacing the link by its own name would leave an ordinary file here and the old settings in
    // the state file. This check and the diff below cover the two halves of that.
    EXPECT_TRUE(std::filesystem::is_symlink(InDir("link.json")));
    // Asks through the file's real name. The defaults put the speed back from 5 to 0, so a
    // difference from q.json, status 1, is the wanted result.
    outcome = Run({"--simulate", "--simulate-state", state, "diff", InDir("q.json")});
    EXPECT_EQ(outcome.status, 1) << "defaults went through the link: " << outcome.err;
}

TEST_F(TarselctlEnds, SecondRunOnOneStateFileFindsTheReaderInUse) {
    ASSERT_EQ(Run({"--simulate", "read", "-o", InDir("p.json")}).status, 0);
    // The first run waits for its profile on standard input, holding the state file.
    int input[2];
    // O_CLOEXEC is essential here: if the first run inherited the writing end, closing it in the
    // test would never give that run its end of file, and it would wait for ever.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const pid_t first = Start(
        {"--simulate", "--simulate-state", InDir("s.json"), "apply", "--force", "-"}, input[0]);
    close(input[0]);
    // Blocked signals show that the first run is under way, not that it already holds the state
    // file, hence the repeated attempts below.
    ASSERT_TRUE(TakesInterrupts(first));
    bool sawInUse = false;
    // An attempt made before the file is held may simply succeed. That does no harm, since p.json
    // holds the settings a fresh virtual reader has. The pauses add up to 5 s at most.
    for (int attempt = 0; attempt < 100 && !sawInUse; ++attempt) {
        const Outcome second =
            Run({"--simulate", "--simulate-state", InDir("s.json"), "apply", InDir("p.json")});
        sawInUse = second.status == 1 &&
                   second.err ==
                       "tarselctl: virtual:reader-1: in use by another program: disconnect it in "
                       "tarsel-demo first\n";
        if (!sawInUse) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(sawInUse);
    const std::string profile = ReadAll(InDir("p.json"));
    EXPECT_EQ(write(input[1], profile.data(), profile.size()),
              static_cast<ssize_t>(profile.size()));
    // The end of file tells the first run that its profile is complete; until then it keeps
    // waiting and holding the state file.
    close(input[1]);
    const Outcome outcome = Finish(first);
    // Both programs had the same "out" and "err" files, and each attempt emptied them. Only the
    // status is a reliable sign of how the first run ended; err is just a hint for the failure
    // message.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// --- send takes the console's pieces
// ---------------------------------------------------------------

TEST_F(TarselctlEnds, SendTakesTheConsolesPieces) {
    // One digit is a byte, as in the console; a pasted line end separates.
    Outcome outcome = Run({"--simulate", "send", "0 1 30\r\n"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.out, StartsWith("00 19 30 59 "));
    // A bad piece is refused wherever it stands: the first argument holds two good bytes, yet the
    // whole command fails and the message names only the piece at fault.
    outcome = Run({"--simulate", "send", "00 01", "3g"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.err, StartsWith("tarselctl: \"3g\" is not a byte"));
    // A run of digits is not cut into pairs, although 00 01 30 given as separate pieces are the
    // bytes accepted above.
    outcome = Run({"--simulate", "send", "000130"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.err, StartsWith("tarselctl: \"000130\" is not a byte"));
}

// --- read -o over someone else's file
// --------------------------------------------------------------

TEST_F(TarselctlEnds, ReadOverAFileKeepsItsOwnerAndModeOrRefuses) {
    const std::string target = InDir("kept.json");
    Write("kept.json", "old\n");
    // Another user's private file: root hands the new one back to its owner.
    if (geteuid() == 0) {
        // Giving a file to another user takes root, so other users skip this part and run only the
        // read-only case below.
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        const Outcome outcome = Run({"--simulate", "read", "-o", target});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        struct stat after {};
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kNobody);
        // st_mode also holds the file type, so the mask keeps just the permission and special
        // bits.
        EXPECT_EQ(after.st_mode & 07777, 0600U);
        EXPECT_THAT(ReadAll(target), HasSubstr("\"version\": 1"));
        // Returns the file to root, the user running this branch, so that the read-only case
        // starts from a file of one's own for everyone.
        ASSERT_EQ(chown(target.c_str(), 0, 0), 0);
    }
    // A read-only file is left as it is, for everyone.
    Write("kept.json", "old\n");
    // The mode by itself would not protect the file: root may write regardless, and renaming a new
    // file over it needs write permission only on the directory. The program has to look at the
    // mode and refuse.
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    const Outcome outcome = Run({"--simulate", "read", "-o", target});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "tarselctl: " + target +
                  ": is read-only; not replaced (make it writable first, or name another file)\n");
    EXPECT_EQ(ReadAll(target), "old\n");
}

}  // namespace
}  // namespace tarsel
