#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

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

// Where relative log names go: the executable's directory when it is writable, otherwise
// $XDG_STATE_HOME/tarsel-demo (by default ~/.local/state/tarsel-demo), created on demand.
std::string LogDirectory();

// The two places relative log names can go, named when neither of them can be written: entries
// are then lost, and the program warns once at start. Nullopt when the log has a place.
struct LogPlaces {
    std::string executableDirectory;
    std::string stateDirectory;
};
std::optional<LogPlaces> LogUnwritablePlaces();

// The day file's name for a moment: the local date as "%Y-%m-%d" followed by ".log".
std::string DayLogFileName(std::chrono::system_clock::time_point when);

// The entry's time stamp "[%2d-%2d %2d:%2d:%2d_%3d]" for a moment, in local time.
std::string LogTimeStamp(std::chrono::system_clock::time_point when);

// For tests: put relative names below another directory than the executable's (nullopt
// restores the normal choice).
void LogOverrideExecutableDirectory(std::optional<std::string> directory);

}  // namespace tarsel
