#include <fontconfig/fontconfig.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

#include "platform/font_configuration.h"

namespace tarsel {

namespace {

// Environment variables that Qt takes out of the environment while it starts (the launcher's
// startup notification). fontconfig reads the environment (HOME, the XDG directories) as it
// reads its files, and reading it while another thread changes it is a data race: with one of
// these set the configuration is left to Qt.
constexpr const char* kRemovedByTheToolkit[] = {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};

bool EnvironmentStaysAsItIs() {
    for (const char* name : kRemovedByTheToolkit) {
        if (std::getenv(name) != nullptr) return false;
    }
    return true;
}

}  // namespace

FontConfigurationPreload::FontConfigurationPreload() {
    if (!EnvironmentStaysAsItIs()) return;
    // fontconfig reads the locale too (numbers in its files), and Qt sets the program's locale
    // from the environment as it starts (so does a desktop's GTK theme): set here first, before
    // the thread, so that setting it again while the thread reads changes nothing.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    try {
        // fontconfig's own first use: its configuration files and font caches. A failure here
        // is Qt's to meet and report when it asks again.
        reader_ = std::thread([] { static_cast<void>(FcInit()); });
        started_ = true;
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself.
    }
}

}  // namespace tarsel
