#include "link/build_tree.h"

#include <mutex>

#include "platform/system.h"

namespace tarsel {
namespace {

std::mutex overrideMutex;  // set by tests while log writers may run
std::optional<std::string> executableDirectoryOverride;

std::optional<std::filesystem::path> WhenWritable(const std::filesystem::path& directory) {
    if (DirectoryWritable(directory)) return directory;
    return std::nullopt;
}

}  // namespace

bool IsBuildTreeDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    return std::filesystem::is_regular_file(directory / kBuildTreeMarker, error) &&
           std::filesystem::is_regular_file(directory.parent_path() / "CMakeCache.txt", error);
}

std::optional<std::filesystem::path> BuildTreeWriteDirectory(
    const std::filesystem::path& programDirectory) {
    if (!IsBuildTreeDirectory(programDirectory)) return std::nullopt;
    return WhenWritable(programDirectory);
}

std::optional<std::filesystem::path> ProgramBuildTreeWriteDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (executableDirectoryOverride) {
            return WhenWritable(std::filesystem::path(*executableDirectoryOverride));
        }
    }
    const auto executable = ExecutablePath();
    if (!executable) return std::nullopt;
    return BuildTreeWriteDirectory(executable->parent_path());
}

void LogOverrideExecutableDirectory(std::optional<std::string> directory) {
    std::lock_guard lock(overrideMutex);
    executableDirectoryOverride = std::move(directory);
}

}  // namespace tarsel
