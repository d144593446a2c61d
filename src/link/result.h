#pragma once

namespace tarsel {

// Outcome of every device-link operation and every reader command.
enum Result : int {
    RESULT_OK = 0,       // the exchange (or command) completed
    RESULT_INVALID = 1,  // no open reader, or an argument out of range; nothing was sent
    RESULT_FAILED = 3,   // the device failed, a wait timed out, or the reply was not accepted
};

}  // namespace tarsel
