#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// File names above the platform layer are UTF-8 strings, on every system: the command line is
// taken as UTF-8 (see program_start.h) and every file is opened through these, which hand the
// name to the system in its own form (UTF-16 on Windows). A name never passes through a legacy
// code page, so "é.json" or "用户.json" is the same file for reading, writing and replacing.
namespace tarsel {

// The path a UTF-8 name stands for.
std::filesystem::path PathFromUtf8(std::string_view name);
// A path's name as UTF-8.
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for a UTF-8 name (_wfopen on Windows). Null with errno set on failure.
std::FILE* OpenFile(const std::string& name, const char* mode);

}  // namespace tarsel
