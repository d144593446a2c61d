#include "platform/file_names.h"

namespace tarsel {

// File names are bytes to the kernel; UTF-8 ones are passed as they are.
std::FILE* OpenFile(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

}  // namespace tarsel
