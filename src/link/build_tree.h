#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the program puts files of its own beside itself (the activity log, the suggested place of
// a saved trace): only when it runs from a build tree. An installed program never writes beside
// itself, even where it could (as root, /usr/bin takes any file); it uses the user's own folders.
namespace tarsel {

// A build tree's executable directory holds the marker the build writes beside its programs, and
// its parent holds CMake's cache; an installed program's directory holds neither.
bool IsBuildTreeDirectory(const std::filesystem::path& directory);
inline constexpr const char* kBuildTreeMarker = "tarsel-build-tree";

// The directory a program in programDirectory writes its own files to: programDirectory when it
// is a build tree's and takes files, else nullopt (the caller then uses the user's folder).
std::optional<std::filesystem::path> BuildTreeWriteDirectory(
    const std::filesystem::path& programDirectory);

// The same for the running program, or for the directory a test stands in for it.
std::optional<std::filesystem::path> ProgramBuildTreeWriteDirectory();

// For tests: treat directory as the running program's directory in a build tree, so that the log
// and the trace's suggested place go below it while it is writable (nullopt restores the normal
// choice).
void LogOverrideExecutableDirectory(std::optional<std::string> directory);

}  // namespace tarsel
