#include "link/activity_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/system.h"

namespace tarsel {
namespace {

constexpr const char* kDefaultLogName = "log.log";
constexpr const char* kProgramDirectory = "tarsel-demo";
constexpr const char* kRootLogDirectory = "/var/log/tarsel-demo";
// Goes before each entry, not after it, so the file's last line has no line end until another
// entry follows.
constexpr const char* kEntryBreak = "\r\n";

std::mutex pathMutex;  // the path is set from the exchange and read by any log writer
std::string currentPath;
// Guards echoLine. It is separate from pathMutex, so a slow echo does not hold up threads that
// only need the path.
std::mutex echoMutex;
std::function<void(const std::string&)> echoLine;

LogDirectoryFacts GatherFacts() {
    LogDirectoryFacts facts;
    facts.windows = UsesLocalAppData();
    facts.buildTreeDirectory = ProgramBuildTreeWriteDirectory();
    facts.logsDirectory = EnvironmentPath("LOGS_DIRECTORY");
    facts.root = RunsAsRoot();
    facts.xdgStateHome = EnvironmentPath("XDG_STATE_HOME");
    facts.home = EnvironmentPath("HOME");
    facts.localAppData = EnvironmentPath("LOCALAPPDATA");
    return facts;
}

// Drops unset and relative paths alike; a relative one would make the log's place depend on the
// current directory.
std::optional<std::filesystem::path> Absolute(const std::optional<std::filesystem::path>& path) {
    if (path && path->is_absolute()) return path;
    return std::nullopt;
}

// The state directory for these facts, without the build tree: where an installed program logs.
std::optional<std::filesystem::path> StateDirectory(const LogDirectoryFacts& facts) {
    if (facts.windows) {
        if (const auto local = Absolute(facts.localAppData)) return *local / kProgramDirectory;
        return std::nullopt;
    }
    // Asked before the root test, so a service running as root logs in the directory systemd gave
    // it. "/var/log/a:/var/log/b" gives "/var/log/a"; without a colon find gives npos and the
    // whole text is taken. A first entry that is not absolute falls through to the choices below.
    if (facts.logsDirectory) {
        // systemd lists one directory per LogsDirectory= entry, separated by colons.
        const std::string all = facts.logsDirectory->string();
        const std::filesystem::path first = all.substr(0, all.find(':'));
        if (first.is_absolute()) return first;
    }
    if (facts.root) return std::filesystem::path(kRootLogDirectory);
    if (const auto state = Absolute(facts.xdgStateHome)) return *state / kProgramDirectory;
    if (const auto home = Absolute(facts.home)) {
        return *home / ".local" / "state" / kProgramDirectory;
    }
    return std::nullopt;
}

// Three outcomes: both set when there is a usable directory, only tried when it takes no files,
// neither when no directory could be named. The warning's wording depends on this difference.
struct Resolved {
    std::optional<std::filesystem::path> directory;  // usable: exists and takes files
    std::optional<std::filesystem::path> tried;      // the state directory that was tried
};

// The build tree's directory while it takes files, else the state directory, created on demand.
Resolved ResolveDirectory() {
    const LogDirectoryFacts facts = GatherFacts();
    if (facts.buildTreeDirectory) {
        return {facts.buildTreeDirectory, facts.buildTreeDirectory};
    }
    const auto state = StateDirectory(facts);
    if (!state) return {};
    std::error_code ignored;
    std::filesystem::create_directories(*state, ignored);
    if (!DirectoryWritable(*state)) return {std::nullopt, state};
    return {state, state};
}

std::string ResolveLogName(const char* name) {
    const std::string file = (name && name[0]) ? name : kDefaultLogName;
    // An absolute name is used as it stands, so it works even where no log directory can be found.
    if (std::filesystem::path(file).is_absolute()) return file;
    const std::string directory = LogDirectory();
    if (directory.empty()) return {};
    return (std::filesystem::path(directory) / file).string();
}

std::string FormatMessage(const char* format, va_list args) {
    va_list measure;
    // A va_list can be walked only once, and the text is formatted twice: first to measure, then
    // to write. The length leaves out the closing zero, hence the extra byte: "%d" with 42
    // measures 2 and needs 3.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    return LocalTimeOf(std::chrono::system_clock::to_time_t(when));
}

}  // namespace

// Decides from the facts alone and does not touch the disk. Unlike ResolveDirectory, it takes the
// build tree without asking whether files can be written there.
std::optional<std::filesystem::path> ChooseLogDirectory(const LogDirectoryFacts& facts) {
    if (facts.buildTreeDirectory) return facts.buildTreeDirectory;
    return StateDirectory(facts);
}

// Works the answer out anew at each call and may create the state directory on the way. An empty
// string means there is no usable place.
std::string LogDirectory() {
    const Resolved resolved = ResolveDirectory();
    return resolved.directory ? resolved.directory->string() : std::string();
}

std::optional<std::string> LogUnavailableWarning() {
    const Resolved resolved = ResolveDirectory();
    if (resolved.directory) return std::nullopt;
    if (resolved.tried) {
        return "the activity log cannot be written in " + resolved.tried->string() +
               "; the reader works, but its exchanges are not logged.";
    }
    const char* unset =
        UsesLocalAppData() ? "LOCALAPPDATA is not set" : "neither XDG_STATE_HOME nor HOME is set";
    return std::string("the activity log has no place (") + unset +
           "); the reader works, but its exchanges are not logged.";
}

bool LogSetFile(const char* name) {
    // Resolved before the lock is taken, since it goes to the disk and other threads may be
    // waiting for the path. The result is true even when no place was found; the path is then
    // empty.
    std::string resolved = ResolveLogName(name);
    std::lock_guard lock(pathMutex);
    currentPath = std::move(resolved);
    return true;
}

// The first lock has to end before LogSetFile, which takes the same mutex; std::mutex is not
// recursive. While no place is found the path stays empty, so each later call tries again.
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
    {
        // The echo (tarselctl -v) shows the exchanges even where the log has no place.
        std::lock_guard lock(echoMutex);
        // The echo runs with echoMutex held, so it must not call LogWrite or LogSetEcho itself;
        // that would lock the mutex twice in one thread.
        if (echoLine) echoLine(LogTimeStamp(std::chrono::system_clock::now()) + message);
    }
    const std::string path = LogCurrentPath();
    if (path.empty()) return 1;  // the log has no place; the program said so at start
    // The entry is stamped only once the lock is held, so the file's entries stay in time order
    // however long a writer waited.
    AppendUnderLock(path, [&message] {
        return kEntryBreak + LogTimeStamp(std::chrono::system_clock::now()) + message;
    });
    return 1;
}

// Waits for an echo that is just running, so once this returns the old function is not called
// again and what it refers to may go. An empty function switches the echo off.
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
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%2d-%2d %2d:%2d:%2d_%3d]", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return stamp;
}

}  // namespace tarsel
