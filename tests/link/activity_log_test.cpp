/*
 * Checks where the activity log goes, how its entries look and that they stay whole when several
 * writers append at once. Most cases point the log at a temporary directory, name a file with
 * LogSetFile, write through LogWrite and read the file back. The rule that picks the directory is
 * tested first as plain decisions on given facts, then end to end with changed environment
 * variables. File name, directory override and environment are shared by the whole process, so
 * each case sets what it depends on before it writes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "link/activity_log.h"
#include "platform/system.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Paths compared as paths: Windows writes its own separator.
fs::path P(const std::string& path) {
    return fs::path(path);
}

// Builds the moment from local calendar fields because stamps and day file names show local time.
// The expected strings therefore hold in whatever time zone the test runs.
std::chrono::system_clock::time_point LocalMoment(int year, int month, int day, int hour,
                                                  int minute, int second, int millisecond) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so September 2018 is stored as 118 and 8.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date. A fixed
    // 0 would move the hour in zones that have summer time in September.
    local.tm_isdst = -1;
    // mktime knows whole seconds only, so the milliseconds are added afterwards.
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
           std::chrono::milliseconds(millisecond);
}

// Gives each test its own directory in place of the program's, since gtest builds a new fixture
// object for each one. TearDown lifts the override so that no later test inherits the directory;
// the file name set by a test is not reset here.
class ActivityLogTest : public ::testing::Test {
  protected:
    void SetUp() override { LogOverrideExecutableDirectory(exeDir.Path()); }
    void TearDown() override { LogOverrideExecutableDirectory(std::nullopt); }
    test::TempDir exeDir;
};

TEST_F(ActivityLogTest, TimeStampPadsWithSpaces) {
    // Month, day, hour, minute and second take two places and the milliseconds three, filled with
    // blanks: 9 becomes " 9" and 12 ms becomes " 12". The stamp is thus 20 characters long
    // whatever the time, which the size checks further down rely on.
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 12)), "[ 9- 1 14: 5: 3_ 12]");
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 12, 31, 23, 59, 59, 999)), "[12-31 23:59:59_999]");
    // Ten milliseconds later only the millisecond field differs.
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 112)), "[ 9- 1 14: 5: 3_112]");
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 122)), "[ 9- 1 14: 5: 3_122]");
}

TEST_F(ActivityLogTest, DayFileIsNamedAfterTheLocalDate) {
    // The first and the last millisecond of a day must both give that day's name. Unlike the
    // stamp, the name is padded with zeros.
    EXPECT_EQ(DayLogFileName(LocalMoment(2018, 9, 1, 0, 0, 0, 0)), "2018-09-01.log");
    EXPECT_EQ(DayLogFileName(LocalMoment(2018, 12, 31, 23, 59, 59, 999)), "2018-12-31.log");
}

TEST_F(ActivityLogTest, ResolvesNamesAgainstTheExecutableDirectory) {
    // An empty and an absent name both mean log.log, and an absolute path is taken as it is.
    // Outside Windows a drive path is just a relative name containing backslashes, so it lands
    // below the executable directory.
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"a.log", exeDir.Path() + "/a.log"},
        {"", exeDir.Path() + "/log.log"},
        {nullptr, exeDir.Path() + "/log.log"},
#if defined(_WIN32)
        {"D:\\logs\\x.log", "D:\\logs\\x.log"},
#else
        {"/var/tmp/x.log", "/var/tmp/x.log"},
        {"D:\\logs\\x.log", exeDir.Path() + "/D:\\logs\\x.log"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(absent)");
        LogSetFile(c.name);
        EXPECT_EQ(P(LogCurrentPath()), P(c.expected));
    }
}

TEST_F(ActivityLogTest, EntriesBeginWithALineBreakAndEndWithoutOne) {
    LogSetFile("entries.log");
    EXPECT_EQ(LogWrite("%s", "TX: 00 01 30 "), 1);
    EXPECT_EQ(LogWrite("%s %d", "RX:", 7), 1);
    const std::string text = test::ReadFile(exeDir.Path() + "/entries.log");
    // regex_match must cover the whole file, so a line break after the last entry or text before
    // the first would fail. The blank at the end of the first text has to survive, and 18 is the
    // stamp's length without its brackets.
    const std::regex layout(
        "\r\n\\[[ 1][0-9]-[ 1-3][0-9] [ 12][0-9]:[ 1-5][0-9]:[ 1-5][0-9]_[ 0-9]{2}[0-9]\\]TX: 00 "
        "01 30 "
        "\r\n\\[[^\\]]{18}\\]RX: 7");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(ActivityLogTest, UnwritableDayFileLosesTheEntrySilently) {
    // A directory where the file should be cannot be opened for appending, even by root.
    std::filesystem::create_directory(exeDir.Path() + "/blocked.log");
    LogSetFile("blocked.log");
    // The result is 1 although nothing was stored, so a caller cannot learn of a lost entry from
    // it.
    EXPECT_EQ(LogWrite("%s", "lost"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(exeDir.Path() + "/blocked.log"));
}

TEST_F(ActivityLogTest, FallsBackToTheStateDirectoryWhenTheBuildTreeIsNotWritable) {
    test::TempDir state;
    // Named by systemd for a service, and taken before anything else, also as root.
    test::ScopedEnvironment logs("LOGS_DIRECTORY", state.Path());
    // Both variables are set so that the same body works on either system: one is read on Windows,
    // the other elsewhere.
    test::ScopedEnvironment local("LOCALAPPDATA", state.Path());
    LogOverrideExecutableDirectory(exeDir.Path() + "/missing");  // not writable: it does not exist
    LogSetFile("fallback.log");
    LogWrite("%s", "kept");
#if defined(_WIN32)
    const std::string expected = state.Path() + "/tarsel-demo/fallback.log";
#else
    // LOGS_DIRECTORY is used as it stands, while below LOCALAPPDATA a tarsel-demo directory is
    // added.
    const std::string expected = state.Path() + "/fallback.log";
#endif
    EXPECT_EQ(P(LogCurrentPath()), P(expected));
    EXPECT_THAT(test::ReadFile(expected), HasSubstr("]kept"));
    EXPECT_FALSE(LogUnavailableWarning().has_value());
}

TEST_F(ActivityLogTest, NamesTheStateDirectoryWhenItCannotBeWritten) {
    test::TempDir state;
    // A file where the state directory should be stops even root from creating it.
    const std::string notADirectory = state.Path() + "/file";
    // The temporary stream closes at the end of the statement, so the file exists before the log
    // looks at it.
    std::ofstream(notADirectory) << "x";
    test::ScopedEnvironment logs("LOGS_DIRECTORY", notADirectory);
    test::ScopedEnvironment local("LOCALAPPDATA", notADirectory);
    LogOverrideExecutableDirectory(exeDir.Path() + "/missing");
    const auto warning = LogUnavailableWarning();
    // Stops here when there is no warning, because reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(warning.has_value());
    EXPECT_THAT(*warning, HasSubstr("cannot be written in " + notADirectory));
    EXPECT_THAT(*warning, HasSubstr("not logged"));
}

// The rule itself, for both systems.
TEST(LogDirectoryRule, PicksTheBuildTreeElseTheStateDirectory) {
    // Absolute on the system the test runs on.
#if defined(_WIN32)
    const std::string r = "C:";
#else
    const std::string r;
#endif
    const fs::path build = r + "/src/tarsel/build/asan/src";
    // The facts are filled by position: Windows or not, build tree, LOGS_DIRECTORY, root,
    // XDG_STATE_HOME, HOME, LOCALAPPDATA. A new field in the middle of LogDirectoryFacts would
    // shift the values of every row. Rows often set more than the deciding fact, to show that the
    // others lose: root ignores its HOME, and Windows ignores all three of the other system's
    // variables.
    const struct {
        const char* what;
        LogDirectoryFacts facts;
        std::optional<fs::path> expected;
    } cases[] = {
        {"build tree",
         {false, build, r + "/run/logs", true, r + "/s", r + "/home/u", std::nullopt},
         build},
        {"root",
         {false, std::nullopt, std::nullopt, true, r + "/s", r + "/root", std::nullopt},
         fs::path("/var/log/tarsel-demo")},
        {"XDG_STATE_HOME",
         {false, std::nullopt, std::nullopt, false, r + "/s", r + "/home/u", std::nullopt},
         fs::path(r + "/s/tarsel-demo")},
        {"relative XDG_STATE_HOME is ignored",
         {false, std::nullopt, std::nullopt, false, "s", r + "/home/u", std::nullopt},
         fs::path(r + "/home/u/.local/state/tarsel-demo")},
        {"HOME",
         {false, std::nullopt, std::nullopt, false, std::nullopt, r + "/home/u", std::nullopt},
         fs::path(r + "/home/u/.local/state/tarsel-demo")},
        {"nothing set: no place, never /tmp",
         {false, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
         std::nullopt},
        {"relative HOME: no place",
         {false, std::nullopt, std::nullopt, false, std::nullopt, "u", std::nullopt},
         std::nullopt},
        {"Windows build tree",
         {true, build, std::nullopt, false, std::nullopt, std::nullopt,
          r + "/Users/u/AppData/Local"},
         build},
        {"Windows LOCALAPPDATA",
         {true, std::nullopt, r + "/ignored", false, r + "/ignored", r + "/ignored",
          r + "/Users/u/AppData/Local"},
         fs::path(r + "/Users/u/AppData/Local/tarsel-demo")},
        {"Windows without LOCALAPPDATA",
         {true, std::nullopt, r + "/ignored", false, r + "/ignored", r + "/ignored", std::nullopt},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseLogDirectory(c.facts), c.expected);
    }
#if !defined(_WIN32)
    // systemd's directory comes first, also for root; it lists one directory per LogsDirectory=
    // entry, separated by colons (so a Windows path, with its drive's colon, cannot stand here).
    EXPECT_EQ(ChooseLogDirectory(
                  {false, std::nullopt, "/var/log/svc", true, "/s", "/home/u", std::nullopt}),
              fs::path("/var/log/svc"));
    EXPECT_EQ(ChooseLogDirectory({false, std::nullopt, "/var/log/a:/var/log/b", false, std::nullopt,
                                  "/home/u", std::nullopt}),
              fs::path("/var/log/a"));
#endif
}

// Walks through the combinations in one directory: neither sign, the marker alone, both, the cache
// file alone. Only both together count.
TEST(LogDirectoryRule, ABuildTreeHasTheMarkerAndCMakesCacheAbove) {
    test::TempDir root;
    const fs::path programs = fs::path(root.Path()) / "src";
    fs::create_directory(programs);
    EXPECT_FALSE(IsBuildTreeDirectory(programs));
    std::ofstream(programs / kBuildTreeMarker) << "x";
    EXPECT_FALSE(IsBuildTreeDirectory(programs));  // a marker copied along alone is not enough
    // The cache file belongs in the parent of the program's directory, not beside the marker.
    std::ofstream(fs::path(root.Path()) / "CMakeCache.txt") << "x";
    EXPECT_TRUE(IsBuildTreeDirectory(programs));
    // Taking the marker away must change the answer at once, so a result remembered from the
    // previous call would fail here.
    fs::remove(programs / kBuildTreeMarker);
    EXPECT_FALSE(IsBuildTreeDirectory(programs));
}

// This test's own program lies in a directory without the marker, as an installed program does:
// even while that directory is writable, nothing is written there.
TEST(LogDirectoryRule, AnInstalledProgramNeverWritesBesideItself) {
    test::TempDir logs;
    test::ScopedEnvironment systemd("LOGS_DIRECTORY", logs.Path());
    test::ScopedEnvironment local("LOCALAPPDATA", logs.Path());
    // Without an override the log judges the real directory of this test program.
    LogOverrideExecutableDirectory(std::nullopt);
    const auto exe = ExecutablePath();
    ASSERT_TRUE(exe.has_value());
    // The clock count makes the name differ from run to run, so a file left by an earlier run
    // cannot be mistaken for this one's.
    const std::string name =
        "installed-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
        ".log";
    LogSetFile(name.c_str());
    LogWrite("%s", "where");
    EXPECT_FALSE(fs::exists(exe->parent_path() / name));
#if defined(_WIN32)
    EXPECT_THAT(test::ReadFile(logs.Path() + "/tarsel-demo/" + name), HasSubstr("]where"));
#else
    EXPECT_THAT(test::ReadFile(logs.Path() + "/" + name), HasSubstr("]where"));
#endif
    // There is no fixture here to tidy up, so the default file name is restored by hand.
    LogSetFile(nullptr);
}

// Without HOME (and anything else naming a state directory) the log has no place: the program
// says so, and nothing lands beside it or in the temporary directory.
void ExpectNoPlace() {
    // Must not run as root, who has a log directory without any of these variables. The ASSERT
    // lines leave only this function, so a caller that needs the outcome has to ask gtest for it.
    test::ScopedEnvironment home("HOME", std::nullopt);
    test::ScopedEnvironment state("XDG_STATE_HOME", std::nullopt);
    test::ScopedEnvironment systemd("LOGS_DIRECTORY", std::nullopt);
    test::ScopedEnvironment local("LOCALAPPDATA", std::nullopt);
    LogOverrideExecutableDirectory(std::nullopt);
    const std::string name =
        "homeless-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
        ".log";
    LogSetFile(name.c_str());
    LogWrite("%s", "nowhere");
    // An empty path is how the log reports that it has no place.
    EXPECT_EQ(LogCurrentPath(), "");
    const auto warning = LogUnavailableWarning();
    ASSERT_TRUE(warning.has_value());
    EXPECT_THAT(*warning, HasSubstr("has no place"));
    const auto exe = ExecutablePath();
    ASSERT_TRUE(exe.has_value());
    EXPECT_FALSE(fs::exists(exe->parent_path() / name));
    const fs::path temporary = fs::temp_directory_path();
    // These are the two spots where a fallback would end up if the temporary directory were taken
    // for HOME or for the state directory.
    EXPECT_FALSE(fs::exists(temporary / ".local" / "state" / "tarsel-demo" / name));
    EXPECT_FALSE(fs::exists(temporary / "tarsel-demo" / name));
    LogSetFile(nullptr);
}

TEST(LogDirectoryRule, WithoutHomeThereIsNoLogAndNothingInTheTemporaryDirectory) {
    if (!RunsAsRoot()) {
        ExpectNoPlace();
        return;
    }
#if !defined(_WIN32)
    // Root logs to /var/log/tarsel-demo; an ordinary user has no such place, so the check runs
    // in a child that has given up root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 3 keeps a failure to give up root apart from a failed check, which ends with 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        prctl(PR_SET_DUMPABLE, 1);  // so that /proc/self/exe still tells where the program is
        ExpectNoPlace();
        // Failures recorded in the child stay in its own memory, so the exit code carries them to
        // the parent. _exit also keeps the child from running the rest of the test program.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as an ordinary user (see its output)";
#endif
}

TEST_F(ActivityLogTest, TwoThreadsAppendingAtOnceNeverTearAnEntry) {
    LogSetFile("threads.log");
    constexpr int kEntriesPerWriter = 300;
    // Each writer repeats a single letter, so a piece of the other's entry inside its own breaks
    // the run of 700.
    const std::string payloads[2] = {std::string(700, 'a'), std::string(700, 'b')};
    std::thread writers[2];
    for (int i = 0; i < 2; ++i) {
        // The capture binds to the array element and not to i, which changes while the thread
        // runs. The payloads outlive the threads because both are joined below.
        writers[i] = std::thread([&payload = payloads[i]] {
            for (int n = 0; n < kEntriesPerWriter; ++n) LogWrite("%s", payload.c_str());
        });
    }
    for (auto& writer : writers) writer.join();
    const std::string text = test::ReadFile(exeDir.Path() + "/threads.log");
    const std::regex entry("\r\n\\[[^\\]]{18}\\](a{700}|b{700})");
    const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), entry),
                                     std::sregex_iterator());
    EXPECT_EQ(count, 2 * kEntriesPerWriter);
    // The count alone would overlook stray bytes between entries. Line break, stamp and payload
    // make 2 + 20 + 700 = 722 bytes, so 600 entries must give exactly 433200.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(2 * kEntriesPerWriter) * (2 + 20 + 700));
}

#if !defined(_WIN32)
// Unlike two threads, two processes share no memory, so a mutex inside the program could not keep
// their entries apart.
TEST_F(ActivityLogTest, TwoProcessesAppendingAtOnceNeverTearAnEntry) {
    LogSetFile("shared.log");
    constexpr int kEntriesPerWriter = 300;
    const std::string payloads[2] = {std::string(700, 'a'), std::string(700, 'b')};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            for (int n = 0; n < kEntriesPerWriter; ++n) LogWrite("%s", payloads[i].c_str());
            // Leaves without running TearDown or the fixture's destructors, which belong to the
            // parent; it still needs the directory.
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = test::ReadFile(exeDir.Path() + "/shared.log");
    const std::regex entry("\r\n\\[[^\\]]{18}\\](a{700}|b{700})");
    const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), entry),
                                     std::sregex_iterator());
    EXPECT_EQ(count, 2 * kEntriesPerWriter);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(2 * kEntriesPerWriter) * (2 + 20 + 700));
}

TEST_F(ActivityLogTest, AnEntryIsStampedWhenItsWriterHasTheLockNotBefore) {
    LogSetFile("waiting.log");
    const std::string path = exeDir.Path() + "/waiting.log";
    // Another process's writer holds the lock for a while.
    const int other = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread writer([] { LogWrite("%s", "late"); });
    // Gives the writer time to reach the lock and wait there. On a machine too slow for that the
    // test still passes but shows less.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Taken before the unlock, so a stamp made under the lock cannot be earlier than this.
    const auto released = std::chrono::system_clock::now();
    ::flock(other, LOCK_UN);
    ::close(other);
    writer.join();

    const std::string text = test::ReadFile(path);
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // %d skips leading blanks, which is why the padded fields can be read. The result counts the
    // six numbers only.
    ASSERT_EQ(std::sscanf(text.c_str(), "\r\n[%d-%d %d:%d:%d_%d]late", &month, &day, &hour, &minute,
                          &second, &millisecond),
              6)
        << text;
    const std::time_t releasedSeconds = std::chrono::system_clock::to_time_t(released);
    std::tm local{};
    localtime_r(&releasedSeconds, &local);
    constexpr long kDayMs = 24L * 3600 * 1000;
    // Milliseconds since local midnight, as the stamp has no year: 14:05:03.012 gives 50703 * 1000
    // + 12 = 50703012.
    const long releasedMs =
        ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 1000 +
        std::chrono::duration_cast<std::chrono::milliseconds>(released.time_since_epoch()).count() %
            1000;
    // The difference below is taken modulo one day. Release at 23:59:59.990 and stamp at
    // 00:00:00.005 give 5 - 86399990 + 86400000 = 15 ms. A stamp 300 ms too early gives 86399700
    // and fails.
    const long stampedMs = ((hour * 60L + minute) * 60 + second) * 1000 + millisecond;
    // Not before the release (a stamp from before the wait would be ~300 ms earlier), across
    // midnight too.
    EXPECT_LT((stampedMs - releasedMs + kDayMs) % kDayMs, 200) << text;
}

#endif  // !_WIN32

}  // namespace
}  // namespace tarsel
