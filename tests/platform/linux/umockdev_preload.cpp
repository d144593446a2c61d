/*
 * Hands its changed environment to a second start of the same binary, which finds the library
 * named in LD_PRELOAD and so returns at once instead of starting again.
 */
#include "umockdev_preload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarsel::mockdev {
namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

bool PreloadActive() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

}  // namespace

void RestartUnderUmockdevIfNeeded(char** argv) {
    if (PreloadActive()) return;
    std::string preload = kPreload;
    if (const char* existing = std::getenv("LD_PRELOAD"); existing != nullptr && *existing) {
        preload += ":";
        preload += existing;
    }
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    // The sanitizer runtime insists on coming first among the loaded libraries; here it cannot.
    std::string asan = "verify_asan_link_order=0";
    // Ours goes last, because the later of two values for one option counts.
    if (const char* existing = std::getenv("ASAN_OPTIONS"); existing != nullptr && *existing) {
        asan = std::string(existing) + ":" + asan;
    }
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Reached only when execv fails, since a successful one does not return.
    std::perror("cannot restart under umockdev");
    std::exit(2);
}

}  // namespace tarsel::mockdev
