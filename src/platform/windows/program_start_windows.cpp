#include "platform/program_start.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/file_names.h"

namespace tarsel {

ProgramArguments::ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i)
            arguments_.push_back(Utf8FromPath(std::filesystem::path(wide[i])));
        ::LocalFree(wide);
    } else {
        // Without the system's copy, the legacy one is still better than none.
        arguments_.assign(argv, argv + argc);
    }
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

StandardStreams::StandardStreams() {
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stdin), _O_BINARY);
    // Only a console has a code page to show text in; a pipe or a file takes the bytes as they
    // are.
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        earlierConsoleOutputCodePage_ = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
}

StandardStreams::~StandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (earlierConsoleOutputCodePage_ != 0) ::SetConsoleOutputCP(earlierConsoleOutputCodePage_);
}

}  // namespace tarsel
