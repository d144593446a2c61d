#pragma once

namespace tarsel::bench {

// The keyboard-mode test page fed as a keyboard-mode reader types: the rate at which the page
// processes key events handed to it one after the other, every character collected (target
// >= 1000 per second; each key is processed before the next is sent, so none can be lost), and the
// median time from the last keystroke after an end sentinel to the swipe being counted (target
// 100 ms, within 10 ms).
void PrintKeyboardFigures();

}  // namespace tarsel::bench
