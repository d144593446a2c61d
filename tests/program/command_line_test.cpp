/*
 * Runs the tarsel-demo executable as a child process and judges it from outside, by its exit
 * status, its captured output and the lock files it makes. StartProgram filters the environment,
 * forks and returns at once; RunProgram builds on it, waits for the exit and reads both output
 * files into an Outcome. Command lines that make the program end go through RunProgram. The
 * runtime directory tests call StartProgram themselves, since there the program keeps running:
 * they poll for an instance lock, then send SIGTERM and reap the child before reading its stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_port.h"

// POSIX leaves this declaration to the program. The array holds NAME=value strings and ends with a
// null pointer.
extern char** environ;

namespace tarsel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// status stays -1 unless the child exited by itself, so a failed fork or a death by signal cannot
// pass for an exit code, which lies in 0 to 255.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts tarsel-demo with the arguments, in this process's environment without any display or
// Qt platform (nor the variables named in removed), plus the given variables; its output goes
// to the files named.
pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& variables, const std::string& outPath,
                   const std::string& errPath, const std::vector<std::string>& removed = {}) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // Without a '=' find gives npos, and substr then takes the whole entry as the name.
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            std::find(removed.begin(), removed.end(), name) == removed.end()) {
            environment.push_back(variable);
        }
    }
    // Added after the filtering, so a name dropped above can be given anew, as the tests do with
    // QT_QPA_PLATFORM=offscreen.
    environment.insert(environment.end(), variables.begin(), variables.end());

    std::vector<std::string> argv{TARSEL_DEMO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // execve takes arrays of pointers closed by a null. They point into the strings of argv and
    // environment, so neither vector may change once its pointers are collected.
    std::vector<char*> argvPointers;
    for (std::string& argument : argv) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);

    const pid_t child = fork();
    // The child leaves this block only through execve or _exit. Returning would let a second copy
    // of the test runner carry on, and _exit also skips the exit handlers inherited from it.
    if (child == 0) {
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        // Returns only on failure. 127 then stands apart from the 0, 1 and 2 that the tests expect
        // of the program.
        execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        _exit(127);
    }
    return child;
}

// Runs tarsel-demo to its end (see StartProgram).
Outcome RunProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& variables = {}) {
    test::TempDir dir;
    const std::string outPath = dir.Path() + "/out";
    const std::string errPath = dir.Path() + "/err";
    const pid_t child = StartProgram(arguments, variables, outPath, errPath);
    Outcome outcome;
    int status = 0;
    // The check of child comes first because waitpid(-1) would wait for any child. There is no
    // time limit, so the arguments must be ones that make the program end.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    outcome.out = test::ReadFile(outPath);
    outcome.err = test::ReadFile(errPath);
    return outcome;
}

TEST(CommandLineTest, WithoutADisplayOneLineSaysWhatIsMissing) {
    const Outcome outcome = RunProgram({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, StartsWith("tarsel-demo needs a graphical session; "));
    // Counting newlines catches any further message, from the program or from a library, that
    // StartsWith would let through.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // The same for --simulate: it needs windows too.
    EXPECT_EQ(RunProgram({"--simulate"}).status, 1);
}

// Status 2 marks a refused command line, against 1 for a missing display. The first case has no
// display and still expects 2, so the options must be judged first.
TEST(CommandLineTest, AnUnknownOptionOrArgumentIsRefusedWithOrWithoutADisplay) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> variables;
        const char* said;
    } cases[] = {
        {{"--bogus"}, {}, "tarsel-demo: Unknown option 'bogus'."},
        {{"--bogus"}, {"QT_QPA_PLATFORM=offscreen"}, "tarsel-demo: Unknown option 'bogus'."},
        {{"--simulate", "-x"}, {"DISPLAY=:99"}, "tarsel-demo: Unknown option 'x'."},
        {{"extra"}, {}, "tarsel-demo: Unexpected argument 'extra'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Outcome outcome = RunProgram(c.arguments, c.variables);
        EXPECT_EQ(outcome.status, 2);
        // The refusal has to open stderr: a complaint about display :99 ahead of it would fail the
        // third case.
        EXPECT_THAT(outcome.err, StartsWith(c.said));
        EXPECT_THAT(outcome.err, HasSubstr("--help"));
    }
}

TEST(CommandLineTest, HelpAndVersionNeedNoDisplayAndQtOptionsAreAccepted) {
    const Outcome help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--simulate"));
    // platformtheme is one of Qt's own options; the help must not list it.
    EXPECT_THAT(help.out, ::testing::Not(HasSubstr("platformtheme")));

    // One Qt option has its value as a separate argument, the other after '='. Both must be
    // consumed for --version to be reached without an unknown option.
    const Outcome version = RunProgram({"-platform", "offscreen", "-style=fusion", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarsel-demo 1.0.0 (iBtn_Ver1.06(20180831))\n");
}

// Each way the desktop entry starts the program (the entry itself and its actions, such as trying
// it with the virtual reader) is a command line the program takes.
TEST(CommandLineTest, TheDesktopEntrysCommandsAreOnesTheProgramTakes) {
    std::ifstream entry(TARSEL_DESKTOP_ENTRY);
    ASSERT_TRUE(entry.is_open());
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> actionNames;
    std::string line;
    while (std::getline(entry, line)) {
        // rfind with position 0 tests for a prefix. A translated key such as Name[de]= does not
        // match, and 5 is the length of both prefixes.
        if (line.rfind("Name=", 0) == 0) actionNames.push_back(line.substr(5));
        if (line.rfind("Exec=", 0) != 0) continue;
        // Splits at whitespace only, with no regard to quotes: "tarsel-demo --simulate" becomes
        // two words.
        std::istringstream words(line.substr(5));
        std::vector<std::string> command;
        for (std::string word; words >> word;) command.push_back(word);
        commands.push_back(command);
    }
    EXPECT_THAT(actionNames, ::testing::Contains("Try with the virtual reader"));
    EXPECT_THAT(commands,
                ::testing::Contains(std::vector<std::string>{"tarsel-demo", "--simulate"}));
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.size() > 1 ? command[1] : "(no options)");
        // A bare Exec= line gives an empty command, for which front() and begin() + 1 below would
        // be undefined.
        ASSERT_FALSE(command.empty());
        EXPECT_EQ(command.front(), "tarsel-demo");
        // --version after the entry's options: answered once they are all understood.
        std::vector<std::string> arguments(command.begin() + 1, command.end());
        arguments.push_back("--version");
        EXPECT_EQ(RunProgram(arguments).status, 0);
    }
}

// Started where the session names no runtime directory (su, a container), two instances say
// nothing about it: each takes its instance number in a private fallback of its own choosing.
TEST(CommandLineTest, WithoutXdgRuntimeDirNothingIsSaidAndInstancesStillCount) {
    test::TempDir dir;
    // For user ID 1000 the first lock is expected at runtime-1000/tarsel-demo/instance-0.lock
    // below TMPDIR, which is why TMPDIR points into this test's directory.
    const std::string runtime = dir.Path() + "/runtime-" + std::to_string(geteuid());
    const std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                                "TMPDIR=" + dir.Path()};
    std::vector<pid_t> started;
    // The second instance starts only after the first one's lock is there or the deadline has
    // passed. Started together, either could take number 0.
    for (int instance = 0; instance < 2; ++instance) {
        const std::string n = std::to_string(instance);
        started.push_back(StartProgram({}, variables, dir.Path() + "/out" + n,
                                       dir.Path() + "/err" + n, {"XDG_RUNTIME_DIR"}));
        // A pid of -1 must not reach kill below, where it would signal every process this user may
        // signal.
        ASSERT_GT(started.back(), 0);
        const std::string lock = runtime + "/tarsel-demo/instance-" + n + ".lock";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(lock) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(std::filesystem::exists(lock)) << lock;
    }
    // Past the start, where Qt looks for the runtime directory too.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Both run until here, so number 0 is still held while the second instance picks its own.
    // Waiting for each one's end makes its stderr file complete.
    for (const pid_t child : started) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    for (const char* n : {"0", "1"}) {
        SCOPED_TRACE(n);
        EXPECT_THAT(test::ReadFile(dir.Path() + "/err" + n),
                    ::testing::Not(HasSubstr("XDG_RUNTIME_DIR")));
    }
}

// A runtime directory that is not safely the user's own (named by the session, or squatting at
// the fallback's name) is neither warned about nor used: the program starts, and its instance
// number lies in a private directory.
TEST(CommandLineTest, AnUnfitRuntimeDirIsNeitherWarnedAboutNorUsed) {
    namespace fs = std::filesystem;
    const std::string user = std::to_string(geteuid());
    const struct {
        const char* what;
        const char* named;  // XDG_RUNTIME_DIR below the temporary directory, or none
        std::function<void(const fs::path&)> prepare;  // given the unfit directory's place
    } cases[] = {
        {"named, open to others", "session",
         [](const fs::path& unfit) {
             fs::create_directory(unfit);
             // create_directory is subject to the umask, so the mode 0770 is set explicitly.
             fs::permissions(unfit, fs::perms::owner_all | fs::perms::group_all,
                             fs::perm_options::replace);
         }},
        {"named, a file", "session", [](const fs::path& unfit) { std::ofstream(unfit) << "x"; }},
        {"named, missing", "session", [](const fs::path&) {}},
        {"the fallback's name, a link", nullptr,
         [](const fs::path& unfit) {
             const fs::path target = unfit.parent_path() / "target";
             fs::create_directory(target);
             // The link's target is itself private, mode 0700, so being a link is the only thing
             // unfit about this case.
             fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(target, unfit);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path temporary = fs::path(dir.Path()) / "tmp";
        fs::create_directory(temporary);
        // The temporary string behind c_str() lives until the end of this statement, by when the
        // path has its own copy.
        const fs::path unfit = temporary / (c.named ? c.named : ("runtime-" + user).c_str());
        c.prepare(unfit);
        std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                              "TMPDIR=" + temporary.string()};
        if (c.named) variables.push_back("XDG_RUNTIME_DIR=" + unfit.string());
        const pid_t child = StartProgram({}, variables, dir.Path() + "/out", dir.Path() + "/err",
                                         {"XDG_RUNTIME_DIR"});
        ASSERT_GT(child, 0);
        // Started once it holds its instance number, wherever that is.
        const auto lockFile = [&]() -> std::optional<fs::path> {
            // The program is creating directories during the scan. An error ends this pass without
            // throwing, and the next poll starts afresh.
            std::error_code error;
            for (fs::recursive_directory_iterator it(temporary, error), end; !error && it != end;
                 it.increment(error)) {
                if (it->path().filename() == "instance-0.lock") return it->path();
            }
            return std::nullopt;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!lockFile() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The loop may have ended at its deadline, in which case this is empty.
        const std::optional<fs::path> lock = lockFile();
        // Past the start, where Qt looks for the runtime directory too.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        // Asserted only after the child is reaped, so that a failure here leaves no program
        // running.
        ASSERT_TRUE(lock.has_value());
        // Two levels up from runtime/tarsel-demo/instance-0.lock.
        const fs::path runtime = lock->parent_path().parent_path();
        EXPECT_NE(runtime, unfit);
        // lstat looks at the entry itself, so a link would not be judged by its target's mode.
        struct stat status {};
        ASSERT_EQ(lstat(runtime.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << runtime;
        EXPECT_EQ(test::ReadFile(dir.Path() + "/err").find("QStandardPaths"), std::string::npos)
            << test::ReadFile(dir.Path() + "/err");
        // Both sides are true only for the missing directory: the program must not create it, nor
        // remove the unfit entry in the other cases.
        EXPECT_EQ(fs::symlink_status(unfit).type() == fs::file_type::not_found,
                  std::string(c.what) == "named, missing");
    }
}

}  // namespace
}  // namespace tarsel
