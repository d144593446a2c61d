#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The few services of the operating system that the layers above need besides HID: where the
// program is, local time, whether a directory takes files, and appending to a file shared between
// processes.
namespace tarsel {

// The running program's own file; nullopt when the system cannot tell.
std::optional<std::filesystem::path> ExecutablePath();

// An environment variable as a path (in the system's own character set); nullopt when it is unset
// or empty.
std::optional<std::filesystem::path> EnvironmentPath(const char* name);

// Whether per-user program state (the activity log) goes under %LOCALAPPDATA%, as on Windows,
// rather than where the XDG base directories and the file system hierarchy put it.
bool UsesLocalAppData();

// How windows reach the screen: through an X11 or Wayland display that the session names in the
// environment (and that may be missing, over SSH say), or through the system's own window
// manager, which every desktop session has (Windows).
enum class WindowSystem { XOrWayland, SystemOwn };
WindowSystem MachineWindowSystem();

// What decides whether a user may open a HID device: a udev rule that grants the logged-in user
// access to the node (Linux), or the system's own device security (Windows, where every user may
// open a reader unless a policy says otherwise).
enum class HidAccessControl { UdevRule, SystemPolicy };
HidAccessControl MachineHidAccessControl();

// Whether the process runs as the system's administrator (root on Linux). False on Windows,
// where an administrator still has a profile of their own.
bool RunsAsRoot();

// The user's private runtime directory, for files that live as long as the session (the
// program's instance numbers). The session names it in XDG_RUNTIME_DIR, used when it is a real
// directory (no link) that this user owns, with mode 0700 exactly; nothing is made or changed
// there. Where the session names none or one not fit (su, a container, a job started without a
// login), a fallback is made: runtime-<user ID> in the temporary directory, held to the same
// test; when someone else has taken that name, a new private runtime-<user ID>-XXXXXX beside it
// for this run. The fallback is then named in XDG_RUNTIME_DIR too, so that the libraries which
// look for one (Qt does at start, and warns about a missing or unfit one) use it instead. Call it
// before other threads start. On Windows: the user's own temporary folder. nullopt when no safe
// directory can be had.
std::optional<std::filesystem::path> UserRuntimeDirectory();

// The broken-down local time of a moment; safe to call from any thread.
std::tm LocalTimeOf(std::time_t seconds);

// Whether this process can create files in directory. Tried for real where merely asking the
// system is unreliable (Windows answers "writable" for any directory).
bool DirectoryWritable(const std::filesystem::path& directory);

// Appends the text that makeEntry returns to file (created when missing) under an exclusive lock
// that serialises threads and processes and that the system releases if the process dies.
// makeEntry runs while the lock is held. False when the file cannot be opened.
bool AppendUnderLock(const std::filesystem::path& file,
                     const std::function<std::string()>& makeEntry);

// What a path names, followed through links, so that two names of one node can be matched
// without resolving paths: a device node by its device number (st_rdev, whichever node file
// stands for it), anything else by its file system and inode. nullopt when there is nothing at
// path; on Windows always (no such nodes there).
struct NodeIdentity {
    bool deviceNode = false;
    std::uint64_t first = 0;   // the device number, or the file system's
    std::uint64_t second = 0;  // the inode (0 for a device node)
    friend bool operator==(const NodeIdentity&, const NodeIdentity&) = default;
};
std::optional<NodeIdentity> NodeIdentityOf(const std::string& path);

// Whether the process's standard output is a pipe whose reader has gone (| head -1 after its
// line): a failed write there is the end of the pipeline, not a fault. False elsewhere, and on
// Windows.
bool StandardOutputClosed();

// An exclusive lock on a file, taken without waiting and held for the object's life, so that two
// processes never work on one file at once; the system drops it when the process dies. The file
// is created (empty) when missing. Replacing the file by rename ends the lock's hold on the new
// one: take it for the file as it was at the start of the work. On Windows nothing is locked
// (the state is Held): a locked range there would keep this process from reading the file too.
class ExclusiveFileLock {
  public:
    enum class State { Held, Busy, Failed };
    explicit ExclusiveFileLock(const std::filesystem::path& file);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    State Result() const { return state_; }
    // The file was not there before the lock made it.
    bool Created() const { return created_; }

  private:
    State state_ = State::Failed;
    bool created_ = false;
    std::intptr_t handle_ = -1;
};

}  // namespace tarsel
