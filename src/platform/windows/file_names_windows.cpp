/*
 * Opens a C stream by UTF-8 name through the wide-character runtime call, independent of the ANSI
 * code page.
 */
#include "platform/file_names.h"

#include <stdio.h>

#include <string>

namespace tarsel {

std::FILE* OpenFile(const std::string& name, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(PathFromUtf8(name).c_str(), wideMode.c_str());
}

}  // namespace tarsel
