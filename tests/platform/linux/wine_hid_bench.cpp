// Runs a command (wine and a Windows program) next to an emulated reader: a umockdev testbed
// with one USB reader (its command interface, 9-byte reports, and a keyboard interface as in
// keyboard mode; with --command-interface-only the command interface alone) whose hidraw nodes
// answer the report-descriptor ioctls, so that wine's own HID
// bus (winebus on udev and hidraw) finds it and hands it to Windows programs.
//
// The reader answers the version (00 01 30) and device-ID (00 01 44) commands. The command's
// standard output is passed on line by line; a line holding TARSEL-HIDBUS-UNPLUG unplugs the
// reader, one holding TARSEL-HIDBUS-REPLUG plugs it in again (at new hidraw minors). Exits with
// the command's status.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "umockdev_preload.h"
#include "umockdev_support.h"

extern char** environ;

namespace {

using tarsel::mockdev::Bytes;

constexpr std::uint16_t kReaderVendor = 0x5131;
constexpr std::uint16_t kReaderProduct = 0x2007;
constexpr std::uint16_t kReaderRelease = 0x0106;
constexpr std::uint8_t kPayload = 8;  // 9-byte reports with the report-ID byte
constexpr std::uint16_t kDeviceId = 0x0B0B;

tarsel::mockdev::FakeHidraw::Responder ReaderResponder() {
    auto version = tarsel::mockdev::VersionResponder(kPayload);
    auto identity = tarsel::mockdev::IdentifyingResponder(kPayload, "TSR-3 on wine", kDeviceId);
    return [version, identity](const Bytes& written) {
        auto replies = version(written);
        return replies.empty() ? identity(written) : replies;
    };
}

tarsel::mockdev::PluggedReader Plug(tarsel::mockdev::Testbed& testbed, int firstMinor,
                                    bool withKeyboard) {
    std::vector<int> minors = {firstMinor};
    std::vector<Bytes> descriptors = {tarsel::mockdev::VendorReaderDescriptor(kPayload)};
    if (withKeyboard) {
        minors.push_back(firstMinor + 1);
        descriptors.push_back(tarsel::mockdev::KeyboardDescriptor());
    }
    const auto plugged = testbed.AddUsbReader(
        {"1-2", kReaderVendor, kReaderProduct, kReaderRelease, minors}, descriptors);
    testbed.Device(plugged.nodes[0]).SetResponder(ReaderResponder());
    return plugged;
}

}  // namespace

int main(int argc, char** argv) {
    // The testbed's own uevents and removals name /sys paths, which only the preload library
    // turns into the testbed's.
    tarsel::mockdev::RestartUnderUmockdevIfNeeded(argv);
    int first = 1;
    bool withKeyboard = true;
    if (argc > 1 && std::strcmp(argv[1], "--command-interface-only") == 0) {
        withKeyboard = false;
        ++first;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--command-interface-only] COMMAND [ARGUMENT...]\n",
                     argv[0]);
        return 2;
    }
    tarsel::mockdev::Testbed testbed;  // sets UMOCKDEV_DIR for the command
    auto plugged = Plug(testbed, 0, withKeyboard);

    // Everything the command starts (wineserver, the driver host running winebus) inherits the
    // preload library and so sees the testbed instead of the machine's devices.

    int output[2];
    if (::pipe(output) != 0) return 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    pid_t child = -1;
    const int started = posix_spawnp(&child, argv[first], &actions, nullptr, argv + first, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (started != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[first], std::strerror(started));
        return 2;
    }

    FILE* lines = ::fdopen(output[0], "r");
    char* line = nullptr;
    std::size_t capacity = 0;
    int nextMinor = 2;
    bool present = true;
    while (::getline(&line, &capacity, lines) > 0) {
        std::fputs(line, stdout);
        std::fflush(stdout);
        if (std::strstr(line, "TARSEL-HIDBUS-UNPLUG") && present) {
            testbed.Unplug(plugged);
            present = false;
        } else if (std::strstr(line, "TARSEL-HIDBUS-REPLUG") && !present) {
            plugged = Plug(testbed, nextMinor, withKeyboard);
            nextMinor += 2;
            present = true;
        }
    }
    std::free(line);
    std::fclose(lines);

    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 2;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "%s ended by signal %d\n", argv[first], WTERMSIG(status));
    return 2;
}
