#pragma once

// The emulated devices only exist for a process that has umockdev's preload library loaded
// before anything else. A test binary started without it calls this first thing in main(): it
// starts the binary again with the library (and the sanitizer option that tolerates it), so
// running it by hand, from ctest or for test discovery all work the same. Returns when the
// library is loaded.
namespace tarsel::mockdev {

void RestartUnderUmockdevIfNeeded(char** argv);

}  // namespace tarsel::mockdev
