// The Windows side of writing a file safely: a new file beside the target, flushed to the disk,
// then moved over the target in one step.
#include "platform/replace_file.h"

#include <windows.h>

#include <atomic>

#include "platform/file_names.h"

namespace tarsel {
namespace {

std::string SystemText(DWORD error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

std::string Reason(const char* what, DWORD error) {
    return std::string(what) + ": " + SystemText(error);
}

// File names come as UTF-8, as everywhere in this program.
std::wstring Wide(const std::string& utf8) {
    return PathFromUtf8(utf8).wstring();
}

// Whether a reparse point is a link to somewhere else: a symbolic link or a junction (a mount
// point). Other reparse points (OneDrive's and other cloud files, deduplicated files) are the
// file itself and are replaced like any other.
bool IsLink(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
           found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// A new file beside the target, created only if nothing of that name is there yet. Its name
// starts with a dot and says what it is, in case a crash leaves it behind.
HANDLE CreateTemporary(const std::string& path, std::wstring& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::size_t separator = LastSeparator(path);
    const std::string directory =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::string stem =
        directory + "." + base + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = Wide(stem + std::to_string(counter++));
        const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string* error) {
    const auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (path.empty()) return fail("no file name");
    const std::wstring target = Wide(path);

    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD why = ::GetLastError();
        // A missing folder shows when the new file cannot be made in it.
        if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) {
            return fail(Reason("cannot be looked at", why));
        }
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLink(target)) {
        return fail("is a symbolic link; not written through it (name the file itself)");
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return fail("is not a regular file");
    }

    std::wstring temporary;
    const HANDLE file = CreateTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        return fail(Reason("cannot be created (no new file beside it)", ::GetLastError()));
    }
    // A full disk or a failing device may show only at the flush; either way the old file stays.
    if (!WriteAll(file, contents) || !::FlushFileBuffers(file)) {
        const DWORD why = ::GetLastError();
        ::CloseHandle(file);
        ::DeleteFileW(temporary.c_str());
        return fail(Reason("cannot be written", why));
    }
    ::CloseHandle(file);
    // One step, and on the disk before it returns.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return fail(Reason("cannot be replaced", why));
    }
    return true;
}

}  // namespace tarsel
