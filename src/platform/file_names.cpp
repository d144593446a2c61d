#include "platform/file_names.h"

namespace tarsel {

// char8_t strings are UTF-8 by definition, so std::filesystem converts them to the system's own
// form (UTF-16 on Windows) without consulting any code page.
std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace tarsel
