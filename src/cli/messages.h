#pragma once

#include <string>
#include <string_view>

#include "platform/hid_host.h"

// What tarselctl says when something fails: the one-line text for people, and the cause as a
// word for scripts (the "cause" of a JSON outcome).
namespace tarsel::cli {

// Why a run, or one reader's part of it, did not succeed. The words are part of the JSON output
// and documented with it: a script may rely on them.
enum class Cause {
    Usage,             // the command line is at fault
    BadProfile,        // the profile cannot be read or is not a valid profile
    NoReader,          // no reader present
    SeveralReaders,    // several present and none picked with --device
    NoSuchReader,      // --device names nothing present
    SharedSerial,      // --device names a serial several readers carry
    NotAReader,        // --device names a HID device of another kind, or a keyboard interface
    InUse,             // another program holds the reader
    PermissionDenied,  // the user may not open it
    Unplugged,         // gone between being found and being opened
    CannotOpen,        // any other failure to open it
    NoAnswer,          // the reader did not answer, or refused, or answered short
    Refused,           // the reader did not take what was sent
    NotVerified,       // taken, but the read-back differs or could not be made
    Interrupted,       // Ctrl-C or SIGTERM
    OutputFailed,      // standard output or the output file cannot be written
};

// "in-use", "no-reader", …
const char* CauseWord(Cause cause);

// The cause of a failure to open, by its kind.
Cause OpenErrorCause(OpenError error);

// text as one line a terminal shows as it is: line breaks, tabs, escape sequences and other
// control characters, and bytes that are not UTF-8, become visible escapes (\n, \r, \t, \xHH;
// C1 controls \u0080-\u009F), so that no profile key, file name or device reply can split a
// message into two lines or send a terminal an escape sequence. Backslashes stay as they are.
std::string OneLineText(std::string_view text);

}  // namespace tarsel::cli
