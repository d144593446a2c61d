#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using ::testing::HasSubstr;

std::chrono::system_clock::time_point LocalMoment(int year, int month, int day, int hour, int minute,
                                                  int second, int millisecond) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
           std::chrono::milliseconds(millisecond);
}

class ActivityLogTest : public ::testing::Test {
protected:
    void SetUp() override { LogOverrideExecutableDirectory(exeDir.Path()); }
    void TearDown() override { LogOverrideExecutableDirectory(std::nullopt); }
    test::TempDir exeDir;
};

TEST_F(ActivityLogTest, TimeStampPadsWithSpaces) {
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 12)), "[ 9- 1 14: 5: 3_ 12]");
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 12, 31, 23, 59, 59, 999)), "[12-31 23:59:59_999]");
    // Ten milliseconds later only the millisecond field differs.
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 112)), "[ 9- 1 14: 5: 3_112]");
    EXPECT_EQ(LogTimeStamp(LocalMoment(2018, 9, 1, 14, 5, 3, 122)), "[ 9- 1 14: 5: 3_122]");
}

TEST_F(ActivityLogTest, DayFileIsNamedAfterTheLocalDate) {
    EXPECT_EQ(DayLogFileName(LocalMoment(2018, 9, 1, 0, 0, 0, 0)), "2018-09-01.log");
    EXPECT_EQ(DayLogFileName(LocalMoment(2018, 12, 31, 23, 59, 59, 999)), "2018-12-31.log");
}

TEST_F(ActivityLogTest, ResolvesNamesAgainstTheExecutableDirectory) {
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"a.log", exeDir.Path() + "/a.log"},
        {"", exeDir.Path() + "/log.log"},
        {nullptr, exeDir.Path() + "/log.log"},
        {"/var/tmp/x.log", "/var/tmp/x.log"},
        {"D:\\logs\\x.log", exeDir.Path() + "/D:\\logs\\x.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(absent)");
        LogSetFile(c.name);
        EXPECT_EQ(LogCurrentPath(), c.expected);
    }
}

TEST_F(ActivityLogTest, EntriesBeginWithALineBreakAndEndWithoutOne) {
    LogSetFile("entries.log");
    EXPECT_EQ(LogWrite("%s", "TX: 00 01 30 "), 1);
    EXPECT_EQ(LogWrite("%s %d", "RX:", 7), 1);
    const std::string text = test::ReadFile(exeDir.Path() + "/entries.log");
    const std::regex layout(
        "\r\n\\[[ 1][0-9]-[ 1-3][0-9] [ 12][0-9]:[ 1-5][0-9]:[ 1-5][0-9]_[ 0-9]{2}[0-9]\\]TX: 00 01 30 "
        "\r\n\\[[^\\]]{18}\\]RX: 7");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST_F(ActivityLogTest, UnwritableDayFileLosesTheEntrySilently) {
    // A directory where the file should be cannot be opened for appending, even by root.
    std::filesystem::create_directory(exeDir.Path() + "/blocked.log");
    LogSetFile("blocked.log");
    EXPECT_EQ(LogWrite("%s", "lost"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(exeDir.Path() + "/blocked.log"));
}

TEST_F(ActivityLogTest, FallsBackToTheStateDirectoryWhenTheExecutableDirectoryIsNotWritable) {
    test::TempDir state;
    const char* previous = std::getenv("XDG_STATE_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    LogOverrideExecutableDirectory(exeDir.Path() + "/missing");  // not writable: it does not exist
    LogSetFile("fallback.log");
    LogWrite("%s", "kept");
    EXPECT_EQ(LogCurrentPath(), state.Path() + "/tarsel-demo/fallback.log");
    EXPECT_THAT(test::ReadFile(state.Path() + "/tarsel-demo/fallback.log"), HasSubstr("]kept"));
    if (previous) setenv("XDG_STATE_HOME", saved.c_str(), 1); else unsetenv("XDG_STATE_HOME");
}

TEST_F(ActivityLogTest, NamesBothPlacesOnlyWhenNeitherCanBeWritten) {
    test::TempDir state;
    const char* previous = std::getenv("XDG_STATE_HOME");
    const std::string saved = previous ? previous : "";

    // The executable's directory alone is enough.
    EXPECT_FALSE(LogUnwritablePlaces().has_value());

    // Not writable (missing), but the state directory takes the log.
    LogOverrideExecutableDirectory(exeDir.Path() + "/missing");
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    EXPECT_FALSE(LogUnwritablePlaces().has_value());

    // A file where the state directory's parent should be stops even root from creating it.
    const std::string notADirectory = state.Path() + "/file";
    std::ofstream(notADirectory) << "x";
    setenv("XDG_STATE_HOME", notADirectory.c_str(), 1);
    const auto places = LogUnwritablePlaces();
    ASSERT_TRUE(places.has_value());
    EXPECT_EQ(places->executableDirectory, exeDir.Path() + "/missing");
    EXPECT_EQ(places->stateDirectory, notADirectory + "/tarsel-demo");

    if (previous) setenv("XDG_STATE_HOME", saved.c_str(), 1); else unsetenv("XDG_STATE_HOME");
}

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
    const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), entry), std::sregex_iterator());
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto released = std::chrono::system_clock::now();
    ::flock(other, LOCK_UN);
    ::close(other);
    writer.join();

    const std::string text = test::ReadFile(path);
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "\r\n[%d-%d %d:%d:%d_%d]late", &month, &day, &hour,
                          &minute, &second, &millisecond),
              6)
        << text;
    const std::time_t releasedSeconds = std::chrono::system_clock::to_time_t(released);
    std::tm local{};
    localtime_r(&releasedSeconds, &local);
    constexpr long kDayMs = 24L * 3600 * 1000;
    const long releasedMs =
        ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 1000 +
        std::chrono::duration_cast<std::chrono::milliseconds>(released.time_since_epoch()).count() %
            1000;
    const long stampedMs = ((hour * 60L + minute) * 60 + second) * 1000 + millisecond;
    // Not before the release (a stamp from before the wait would be ~300 ms earlier), across
    // midnight too.
    EXPECT_LT((stampedMs - releasedMs + kDayMs) % kDayMs, 200) << text;
}

}  // namespace
}  // namespace tarsel
