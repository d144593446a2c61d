/*
 * Answers platform questions for Windows: where the program and its folders lie, whether a
 * directory can be written, and how to append to a file that several processes share. The path
 * lookups report failure as an empty optional. Several other functions are fixed answers that ask
 * the system nothing. No function here needs another to run first, and the only state kept between
 * calls is the counter that numbers write probes.
 */
#include "platform/system.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarsel {

std::optional<std::filesystem::path> ExecutablePath() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return std::nullopt;
        // A truncated name makes the call return the full buffer size, so only a smaller length
        // proves the path is complete. The buffer doubles from 260 through 520 and 1040 up to
        // 33280; if even that is filled, the search ends.
        if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length));
        if (name.size() >= 32768) return std::nullopt;
        name.resize(name.size() * 2);
    }
}

std::optional<std::filesystem::path> EnvironmentPath(const char* name) {
    // Each char is widened on its own without decoding, so name has to be plain ASCII.
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    // A variable set to nothing counts as unset, so callers never get an empty path from here.
    if (value == nullptr || value[0] == L'\0') return std::nullopt;
    return std::filesystem::path(value);
}

bool UsesLocalAppData() {
    return true;
}

WindowSystem MachineWindowSystem() {
    return WindowSystem::SystemOwn;
}

HidAccessControl MachineHidAccessControl() {
    return HidAccessControl::SystemPolicy;
}

bool RunsAsRoot() {
    return false;
}

// The temporary folder Windows gives each user lies in that user's profile, closed to others.
std::optional<std::filesystem::path> UserRuntimeDirectory() {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    return temporary;
}

std::tm LocalTimeOf(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

// Windows answers an access() check with "writable" for every directory, whatever its ACL says,
// so a file is created there and deleted again.
bool DirectoryWritable(const std::filesystem::path& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) return false;
    static std::atomic<unsigned> probeNumber{0};
    // Process ID plus counter keeps probes of parallel threads and processes apart: process 4120
    // first uses ".tarsel-probe-4120-0", then ".tarsel-probe-4120-1". CREATE_NEW refuses a name
    // that exists, so no existing file is opened and then deleted on close.
    const std::wstring probe =
        (directory / (L".tarsel-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(probeNumber++)))
            .wstring();
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

// LockFileEx on the whole file serialises threads and processes; the system releases the lock
// of a process that ends. The file pointer is moved to the end only once the lock is held.
bool AppendUnderLock(const std::filesystem::path& file,
                     const std::function<std::string()>& makeEntry) {
    const HANDLE handle = ::CreateFileW(file.wstring().c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The zeroed structure sets the range's start to offset 0. Without LOCKFILE_FAIL_IMMEDIATELY
    // the call blocks until the other holder lets go.
    OVERLAPPED whole{};
    const bool locked =
        ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    // The entry is built after the wait for the lock, so whatever makeEntry reads is as fresh as
    // the entry's place in the file.
    const std::string entry = makeEntry();
    LARGE_INTEGER end{};
    if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &end, FILE_END)) {
        std::size_t written = 0;
        // A write may take only part of the entry, so the loop resumes at the first unwritten
        // byte; a write of zero bytes ends it, or it would spin forever.
        while (written < entry.size()) {
            DWORD n = 0;
            if (!::WriteFile(handle, entry.data() + written,
                             static_cast<DWORD>(entry.size() - written), &n, nullptr) ||
                n == 0) {
                break;
            }
            written += n;
        }
    }
    if (locked) {
        // Unlocking has to name exactly the range that was locked: offset 0 and the same two
        // length halves.
        OVERLAPPED unlock{};
        ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &unlock);
    }
    ::CloseHandle(handle);
    return true;
}

std::optional<NodeIdentity> NodeIdentityOf(const std::string&) {
    return std::nullopt;
}

bool StandardOutputClosed() {
    return false;
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path&) : state_(State::Held) {}

ExclusiveFileLock::~ExclusiveFileLock() = default;

}  // namespace tarsel
