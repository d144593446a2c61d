#include "platform/system.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tarsel {

std::optional<std::filesystem::path> ExecutablePath() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe;
}

std::optional<std::filesystem::path> EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

bool UsesLocalAppData() {
    return false;
}

WindowSystem MachineWindowSystem() {
    return WindowSystem::XOrWayland;
}

HidAccessControl MachineHidAccessControl() {
    return HidAccessControl::UdevRule;
}

bool RunsAsRoot() {
    return ::geteuid() == 0;
}

namespace {

// A directory that is safely this user's alone: a real directory (no link), owned by this user,
// open to nobody else (exactly mode 0700, as Qt requires of a runtime directory).
bool IsPrivateDirectory(const std::filesystem::path& directory) {
    struct stat status {};
    return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

}  // namespace

std::optional<std::filesystem::path> UserRuntimeDirectory() {
    if (const auto named = EnvironmentPath("XDG_RUNTIME_DIR");
        named && named->is_absolute() && IsPrivateDirectory(*named)) {
        return named;
    }
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error || !temporary.is_absolute()) return std::nullopt;
    std::filesystem::path fallback = temporary / ("runtime-" + std::to_string(::geteuid()));
    // Made here, or there already: either way it must be this user's own private directory, not
    // one (or a link) that someone else put under that name in the shared temporary directory.
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!IsPrivateDirectory(fallback)) {
        // The name is taken: a new directory of this run's own, which nobody can have put there.
        std::string pattern = fallback.string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
        fallback = pattern;
        if (!IsPrivateDirectory(fallback)) return std::nullopt;
    }
    if (::setenv("XDG_RUNTIME_DIR", fallback.c_str(), 1) != 0) return std::nullopt;
    return fallback;
}

std::tm LocalTimeOf(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

bool DirectoryWritable(const std::filesystem::path& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) return false;
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// flock() serialises threads too, since each call opens its own file description, and the kernel
// drops the lock of a writer that dies.
bool AppendUnderLock(const std::filesystem::path& file,
                     const std::function<std::string()>& makeEntry) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string entry = makeEntry();
    std::size_t written = 0;
    while (written < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return true;
}

std::optional<NodeIdentity> NodeIdentityOf(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0) return std::nullopt;
    if (S_ISCHR(node.st_mode) || S_ISBLK(node.st_mode)) {
        return NodeIdentity{true, static_cast<std::uint64_t>(node.st_rdev), 0};
    }
    return NodeIdentity{false, static_cast<std::uint64_t>(node.st_dev),
                        static_cast<std::uint64_t>(node.st_ino)};
}

bool StandardOutputClosed() {
    // The write end of a pipe whose read end is closed polls as an error at once.
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode)) return false;
    pollfd watch{STDOUT_FILENO, POLLOUT, 0};
    // A zero timeout samples the pipe without waiting, and poll() reports POLLERR even though only
    // POLLOUT was requested.
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLERR) != 0;
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets just one of several racing runs create the file, so created_ is true only
        // for that one.
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created_ = fd >= 0;
        // Made by another run in the meantime: that one's file is locked instead.
        if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    }
    // state_ is still Failed and handle_ still -1 here, so the destructor closes nothing.
    if (fd < 0) return;
    handle_ = fd;
    int locked = 0;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, reported below as Busy;
    // only an interrupted call is repeated.
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        state_ = State::Held;
    } else {
        state_ = errno == EWOULDBLOCK ? State::Busy : State::Failed;
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace tarsel
