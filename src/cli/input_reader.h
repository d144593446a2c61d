#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "platform/cancel_token.h"

namespace tarsel::cli {

enum class InputEnd {
    Complete,     // the stream ended, or limit bytes have been read
    Failed,       // the stream broke
    Interrupted,  // stop was raised first; what was read is dropped
};

// Reads in until it ends or up to limit bytes, returning as soon as stop is raised even while a
// read waits (a pipe that stays silent, a terminal nobody types at): the reading is done by a
// thread of its own, which an interrupt leaves behind, blocked, to end with the process. So an
// interrupted in must outlive the program's run (standard input does).
InputEnd ReadInterruptibly(std::istream& in, std::size_t limit, CancelToken& stop,
                           std::string& text);

}  // namespace tarsel::cli
