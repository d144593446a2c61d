#include "link/activity_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

namespace tarsel {
namespace {

constexpr const char* kDefaultLogName = "log.log";
constexpr const char* kStateSubdirectory = "tarsel-demo";
constexpr const char* kEntryBreak = "\r\n";

std::mutex pathMutex;  // the path is set from the exchange and read by any log writer
std::string currentPath;
std::optional<std::string> executableDirectoryOverride;
std::mutex echoMutex;
std::function<void(const std::string&)> echoLine;

std::string ExecutableDirectory() {
    if (executableDirectoryOverride) return *executableDirectoryOverride;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    return exe.parent_path().string();
}

std::string StateDirectory() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (stateHome && stateHome[0] == '/') {
        base = stateHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/tmp") / ".local" / "state";
    }
    const auto directory = base / kStateSubdirectory;
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    return directory.string();
}

std::string ResolveLogName(const char* name) {
    const std::string file = (name && name[0]) ? name : kDefaultLogName;
    if (file.front() == '/') return file;
    return LogDirectory() + "/" + file;
}

std::string FormatMessage(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// One write of the whole entry, under an exclusive flock() that serialises threads (each call
// opens its own file description) and processes, and that the kernel drops if a writer dies.
// The entry is stamped only once the lock is held, so the file's entries stay in time order
// however long a writer waited.
void AppendLocked(const std::string& path, const std::string& message) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string entry =
        kEntryBreak + LogTimeStamp(std::chrono::system_clock::now()) + message;
    std::size_t written = 0;
    while (written < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

}  // namespace

std::string LogDirectory() {
    const std::string executableDirectory = ExecutableDirectory();
    if (::access(executableDirectory.c_str(), W_OK) == 0) return executableDirectory;
    return StateDirectory();
}

std::optional<LogPlaces> LogUnwritablePlaces() {
    const std::string executableDirectory = ExecutableDirectory();
    if (::access(executableDirectory.c_str(), W_OK) == 0) return std::nullopt;
    std::string stateDirectory = StateDirectory();  // created on demand, as for the log itself
    if (::access(stateDirectory.c_str(), W_OK) == 0) return std::nullopt;
    return LogPlaces{executableDirectory, std::move(stateDirectory)};
}

bool LogSetFile(const char* name) {
    std::string resolved = ResolveLogName(name);
    std::lock_guard lock(pathMutex);
    currentPath = std::move(resolved);
    return true;
}

std::string LogCurrentPath() {
    {
        std::lock_guard lock(pathMutex);
        if (!currentPath.empty()) return currentPath;
    }
    LogSetFile(nullptr);
    std::lock_guard lock(pathMutex);
    return currentPath;
}

int LogWrite(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    AppendLocked(LogCurrentPath(), message);
    {
        std::lock_guard lock(echoMutex);
        if (echoLine) echoLine(LogTimeStamp(std::chrono::system_clock::now()) + message);
    }
    return 1;
}

void LogSetEcho(std::function<void(const std::string& line)> echo) {
    std::lock_guard lock(echoMutex);
    echoLine = std::move(echo);
}

std::string DayLogFileName(std::chrono::system_clock::time_point when) {
    const std::tm local = LocalTime(when);
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%d", &local);
    return std::string(name) + ".log";
}

std::string LogTimeStamp(std::chrono::system_clock::time_point when) {
    const std::tm local = LocalTime(when);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            when.time_since_epoch()).count() % 1000;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%2d-%2d %2d:%2d:%2d_%3d]", local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return stamp;
}

void LogOverrideExecutableDirectory(std::optional<std::string> directory) {
    executableDirectoryOverride = std::move(directory);
}

}  // namespace tarsel
