#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "link/build_tree.h"

// The activity log: a plain-text trace of the traffic with the reader, one file per day.
namespace tarsel {

// Makes name the current log file. A relative name is placed in the log directory; an absent or
// empty name stands for "log.log". The file is neither created nor opened here.
bool LogSetFile(const char* name);

// Appends one entry (CR LF, a time stamp, the formatted message) to the current log file. Appends
// are serialised between threads and processes. A file that cannot be opened loses the entry
// silently. Always returns 1.
int LogWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From now on every entry is also handed to echo, as one line: its time stamp and message,
// without the line break. This happens whether or not the log file can be written; an empty
// function ends it. (tarselctl -v shows the exchanges this way.)
void LogSetEcho(std::function<void(const std::string& line)> echo);

// The file LogWrite appends to now (after resolving the default when none was set).
std::string LogCurrentPath();

// Where relative log names go, created on demand; empty when the log has no place (entries are
// then dropped). See ChooseLogDirectory for the rule.
std::string LogDirectory();

// What decides where the log goes, gathered from the system.
struct LogDirectoryFacts {
    bool windows = false;
    // The executable's directory, when it is a build tree's and takes files (an installed program
    // never writes beside itself).
    std::optional<std::filesystem::path> buildTreeDirectory;
    std::optional<std::filesystem::path> logsDirectory;  // systemd's $LOGS_DIRECTORY
    bool root = false;
    std::optional<std::filesystem::path> xdgStateHome;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> localAppData;  // %LOCALAPPDATA% on Windows
};

// The log's directory: a build tree's executable directory; otherwise on Windows
// %LOCALAPPDATA%\tarsel-demo; elsewhere systemd's $LOGS_DIRECTORY (its first entry), as root
// /var/log/tarsel-demo, else $XDG_STATE_HOME/tarsel-demo, else ~/.local/state/tarsel-demo.
// Relative variables are ignored, as the XDG rules say. Nullopt when none of them is set: the log
// then has no place, and never falls back to a shared folder such as /tmp.
std::optional<std::filesystem::path> ChooseLogDirectory(const LogDirectoryFacts& facts);

// A sentence for a warning at start when the log cannot be written ("the activity log cannot be
// written in /x/tarsel-demo; …"); nullopt when it can.
std::optional<std::string> LogUnavailableWarning();

// The day file's name for a moment: the local date as "%Y-%m-%d" followed by ".log".
std::string DayLogFileName(std::chrono::system_clock::time_point when);

// The entry's time stamp "[%2d-%2d %2d:%2d:%2d_%3d]" for a moment, in local time.
std::string LogTimeStamp(std::chrono::system_clock::time_point when);

}  // namespace tarsel
