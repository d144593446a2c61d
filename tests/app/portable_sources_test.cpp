// The window code is portable Qt: nothing under src/app, src/pages or src/sim/panel includes a
// POSIX header or calls a POSIX function, so that the GUI builds with Qt for Windows as it is.
// What is the system's own belongs in src/platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// POSIX and Linux headers, and calls that exist on POSIX systems only (a name with a word
// boundary before it and an opening parenthesis after it).
const std::regex kPosixHeader(
    R"(#\s*include\s*<(unistd|fcntl|poll|pthread|signal|dirent|termios|dlfcn|pwd|grp|syslog|libgen|spawn|semaphore|)"
    R"(sys/[a-z_]+|linux/[a-z_]+|libudev|netinet/[a-z_]+|arpa/[a-z_]+)\.h>)");
const std::regex kPosixCall(
    R"(\b(getuid|geteuid|getgid|getpid|setenv|unsetenv|fork|execv|execvp|waitpid|isatty|flock|readlink|realpath|)"
    R"(usleep|sigaction|sigprocmask|mkstemp|fsync|pipe|pipe2|poll|ioctl|dup2|fcntl|localtime_r|gmtime_r|strerror_r)\s*\()");

std::vector<fs::path> Sources() {
    std::vector<fs::path> files;
    for (const char* folder : {"src/app", "src/pages", "src/sim/panel"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(TARSEL_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".cpp" || extension == ".h") files.push_back(entry.path());
        }
    }
    return files;
}

TEST(PortableSources, NoPosixHeaderOrCallInTheWindowCode) {
    const std::vector<fs::path> files = Sources();
    ASSERT_GT(files.size(), 20u) << "the sources were not found under " << TARSEL_SOURCE_DIR;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Comments may name anything.
            const std::string code = line.substr(0, line.find("//"));
            EXPECT_FALSE(std::regex_search(code, kPosixHeader))
                << file.string() << ":" << number << ": " << line;
            EXPECT_FALSE(std::regex_search(code, kPosixCall))
                << file.string() << ":" << number << ": " << line;
        }
    }
}

// The scan itself finds what it is meant to find.
TEST(PortableSources, TheScanRecognisesPosix) {
    for (const char* line : {"#include <unistd.h>", "#include <sys/stat.h>", "# include <fcntl.h>",
                             "#include <linux/hidraw.h>"}) {
        EXPECT_TRUE(std::regex_search(std::string(line), kPosixHeader)) << line;
    }
    for (const char* line : {"if (::geteuid() == 0)", "setenv(\"A\", \"b\", 1);",
                             "const int fd = fcntl (f, F_GETFL);"}) {
        EXPECT_TRUE(std::regex_search(std::string(line), kPosixCall)) << line;
    }
    for (const char* line :
         {"#include <QFile>", "#include <cstdio>", "#include \"platform/system.h\"", "Repoll(x);",
          "pollInterval(3)", "tarsel::RunsAsRoot()"}) {
        EXPECT_FALSE(std::regex_search(std::string(line), kPosixHeader)) << line;
        EXPECT_FALSE(std::regex_search(std::string(line), kPosixCall)) << line;
    }
}

}  // namespace
