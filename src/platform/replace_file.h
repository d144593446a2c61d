#pragma once

#include <string>
#include <string_view>

namespace tarsel {

// Puts contents at path without ever leaving a cut file behind: the bytes go to a new file
// beside it, are flushed to the disk, and only then take the old file's place in one rename. A
// failure at any step leaves the earlier file exactly as it was (and no temporary file). An
// existing file keeps its permission bits, and on POSIX systems its owner and group too: where
// they cannot be kept (another user's file, or a group this user is not in), or the file is
// read-only or may not be written, it is refused and left as it is. A new file gets the usual
// permissions (the umask applies; on Windows, what the folder gives new files).
//
// A symbolic link is refused instead of being followed or replaced by a plain file, since
// either would be a surprise: the caller names the file itself. So is anything that is not a
// regular file (a directory, a device).
//
// False on failure, with a short reason in error ("is a symbolic link to …", "cannot be
// written: No space left on device"); the caller names the file.
bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string* error);

}  // namespace tarsel
