// The POSIX side of writing a file safely: the only place outside the hosts that needs open(),
// fsync() and rename() with their exact guarantees.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tarsel {
namespace {

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file beside the target, created exclusively so that nothing already there (a link an
// attacker planted, say) is ever written through. Its name starts with a dot and says what it
// is, in case a crash leaves it behind.
int CreateTemporary(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        DirectoryOf(path) + "/." + BaseNameOf(path) + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(counter++);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string* error) {
    const auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (path.empty()) return fail("no file name");

    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return fail(Reason("cannot be looked at", errno));
    if (exists && S_ISLNK(existing.st_mode)) {
        char target[4096] = {};
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        return fail("is a symbolic link" +
                    (length > 0 ? " to " + std::string(target, static_cast<std::size_t>(length))
                                : std::string()) +
                    "; not written through it (name the file itself)");
    }
    if (exists && !S_ISREG(existing.st_mode)) return fail("is not a regular file");
    // A file nobody may write stays as it is, even for root: replacing it would undo what its
    // owner meant by taking the write permission away.
    if (exists && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return fail("is read-only; not replaced (make it writable first, or name another file)");
    }
    if (exists && ::geteuid() != 0 && ::access(path.c_str(), W_OK) != 0) {
        return fail(Reason("may not be written", errno) + "; not replaced");
    }

    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return fail(Reason("cannot be created (no new file beside it)", errno));
    const auto discard = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(why);
    };
    // The new file takes the old one's owner and group before its mode (a change of owner
    // clears the set-user-ID bits). Where that is not allowed, the file is not replaced: it
    // would quietly change hands (root writing over another user's file would make it root's).
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        return discard(Reason("cannot keep its owner and group (uid " +
                                  std::to_string(existing.st_uid) + ", gid " +
                                  std::to_string(existing.st_gid) + "); not replaced",
                              errno));
    }
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        return discard(Reason("cannot keep its permissions", errno));
    }
    // A full disk or a failing device may show only at the flush; either way the old file stays.
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
        return discard(Reason("cannot be written", errno));
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        return fail(Reason("cannot be written", why));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        return fail(Reason("cannot be replaced", why));
    }
    // The rename itself lasts only once the directory is on the disk too; a directory that
    // cannot be flushed leaves the new file in place all the same.
    const int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

}  // namespace tarsel
