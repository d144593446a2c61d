#pragma once

namespace tarsel::bench {

// The keyboard-mode test page fed as a keyboard-mode reader types: the rate of key events the
// page takes back to back with every character collected (target >= 1000 per second), and the
// median time from the last keystroke after an end sentinel to the swipe being counted (target
// 100 ms, within 10 ms).
void PrintKeyboardFigures();

}  // namespace tarsel::bench
